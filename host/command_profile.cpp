/*
 * Costs a command as the difference between two samples of the process's counters: start() stores
 * the first, report() takes the second and prints one line. When disabled, both return at once.
 */
#include "host/command_profile.hpp"

#include <sys/resource.h>

#include <cstdio>

#include "platform/process.hpp"

namespace vorn::host {

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

// An empty variable counts as unset.
CommandProfile::CommandProfile() : enabled_(!environment_value("VORN_ENGINE_PROFILE").empty()) {}

void CommandProfile::start() {
  if (!enabled_) return;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  wall_ = std::chrono::steady_clock::now();
  user_ = seconds(u.ru_utime);
  system_ = seconds(u.ru_stime);
  faults_ = u.ru_minflt;
}

void CommandProfile::report(std::ostream& err, const std::string& word) const {
  if (!enabled_) return;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
  char line[160];
  // The peak is the process's high-water mark so far, not a difference; Linux gives it in
  // kilobytes, so 2048 prints as 2.
  std::snprintf(line, sizeof line, " %.3f s, user %.3f s, system %.3f s, %ld pages, peak %ld MB",
                wall, seconds(u.ru_utime) - user_, seconds(u.ru_stime) - system_,
                u.ru_minflt - faults_, u.ru_maxrss >> 10);
  err << "profile: " << word << line << std::endl;
}

}  // namespace vorn::host
