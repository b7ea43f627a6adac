/*
 * Works out a CPU count from the scheduler's affinity mask and the cgroup quota files.
 * find_usable_cpus gathers both, cgroup_cpu_limit climbs from the process's cgroup to the root and
 * hands each cpu.max text to cpus_of_quota, and usable_cpus_from takes the smaller result.
 * usable_cpus keeps the first answer, so later changes of mask or quota do not reach its callers.
 */
#include "platform/cpus.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace vorn {

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool parse_number(std::string_view text, unsigned long long& value) {
  const char* end = text.data() + text.size();
  auto [at, err] = std::from_chars(text.data(), end, value);
  // The whole text must be a number; trailing characters make it fail.
  return err == std::errc() && at == end;
}

}  // namespace

unsigned cpus_in(const cpu_set_t& mask) { return static_cast<unsigned>(CPU_COUNT(&mask)); }

std::optional<unsigned> cpus_of_quota(std::string_view cpu_max) {
  while (!cpu_max.empty() && (cpu_max.back() == '\n' || cpu_max.back() == ' '))
    cpu_max.remove_suffix(1);
  const size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  unsigned long long quota = 0, period = 0;
  if (!parse_number(cpu_max.substr(0, blank), quota) ||
      !parse_number(cpu_max.substr(blank + 1), period) || quota == 0 || period == 0)
    return std::nullopt;  // "max" among them
  // Rounds up: 250000 and 100000 give 349999 / 100000 = 3.
  return static_cast<unsigned>(std::max<unsigned long long>(1, (quota + period - 1) / period));
}

std::optional<unsigned> cgroup_cpu_limit(const std::string& cgroup_root,
                                         std::string_view proc_self_cgroup) {
  // The v2 hierarchy's line is "0::<path>"; v1 lines name their controllers.
  std::string path;
  bool found = false;
  std::istringstream lines{std::string(proc_self_cgroup)};
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("0::", 0) == 0) {
      path = line.substr(3);
      found = true;
      break;
    }
  }
  // The climb below needs a leading slash to end at "/".
  if (!found || path.empty() || path[0] != '/') return std::nullopt;
  std::optional<unsigned> tightest;
  for (;;) {
    const std::string dir = cgroup_root + (path == "/" ? "" : path);
    // An unreadable cpu.max reads as empty text, which sets no limit, and the climb goes on.
    if (auto cpus = cpus_of_quota(read_text(dir + "/cpu.max")))
      tightest = std::min(tightest.value_or(*cpus), *cpus);
    if (path == "/") break;
    const size_t slash = path.rfind('/');
    // "/a/b" becomes "/a", then "/", whose own file is read before the loop ends.
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return tightest;
}

unsigned usable_cpus_from(unsigned allowed, std::optional<unsigned> quota) {
  return std::max(1u, quota ? std::min(allowed, *quota) : allowed);
}

unsigned find_usable_cpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  unsigned allowed = sched_getaffinity(0, sizeof mask, &mask) == 0
                         ? cpus_in(mask)
                         : std::max(1u, std::thread::hardware_concurrency());
  return usable_cpus_from(allowed,
                          cgroup_cpu_limit("/sys/fs/cgroup", read_text("/proc/self/cgroup")));
}

unsigned usable_cpus() {
  static const unsigned cpus = find_usable_cpus();
  return cpus;
}

}  // namespace vorn
