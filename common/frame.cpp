#include "common/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/previous_result.hpp"
#include "platform/cpus.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn {

void fatal_stop() { throw FatalStop{}; }

void fatal_message(RunState& state, std::string_view message) {
  state.console.line();
  state.console.line(message);
  fatal_stop();
}

bool file_exists(std::string_view name) { return !name.empty() && file_readable(name); }

bool file_writable(std::string_view name) {
  if (name.empty()) return false;
  std::string host = host_path(name);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

bool file_found(RunState& state, std::string_view name) {
  if (name.empty()) return false;
  if (file_exists(name)) return true;
  state.console.line();
  state.console.line("File not found " + std::string(name));
  return false;
}

void delete_file(std::string_view name) {
  if (!file_exists(name)) return;
  remove_file(name);
}

std::string temp_raster_name(int16_t n) { return "t$" + std::to_string(n) + ".vrn"; }

namespace {

// The clean-up deletes at most this many files at once.
constexpr unsigned kMaxDeleters = 8;

}  // namespace

void delete_files(const std::vector<std::string>& names,
                  const std::function<void(std::string_view)>& remove) {
  // The largest first, so that no large one is left to go on alone.
  std::vector<std::pair<long long, size_t>> order;
  for (size_t k = 0; k < names.size(); ++k) {
    auto file = File::try_open(names[k], File::Mode::read);
    order.emplace_back(file ? -file->size() : 0, k);
  }
  std::stable_sort(order.begin(), order.end());
  std::vector<std::exception_ptr> failures(names.size());
  std::atomic<size_t> next{0};
  auto deleter = [&] {
    for (size_t n; (n = next.fetch_add(1)) < order.size();) {
      const size_t k = order[n].second;
      try {
        remove(names[k]);
      } catch (...) {
        failures[k] = std::current_exception();
      }
    }
  };
  const size_t threads = std::min<size_t>({kMaxDeleters, usable_cpus(), names.size()});
  {
    std::vector<std::jthread> helpers;
    try {
      for (size_t t = 1; t < threads; ++t) helpers.emplace_back(deleter);
    } catch (const std::system_error&) {
      // No more threads: the ones there are do the rest.
    }
    deleter();
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

void remove_temporary_files(RunState& state) {
  std::vector<std::string> names;
  for (int16_t i = 1; i <= state.sheet_count && i > 0; ++i) {
    const std::string n = std::to_string(i);
    for (const SheetFileName& f : state.profile.sheet_files)
      names.push_back(f.prefix + n + f.suffix);
  }
  for (const char* name : state.profile.fixed_temporaries) names.emplace_back(name);
  const bool result_too = state.profile.result_always_tiff || state.output_type != 'E';
  // This run's own result, once exported, goes with the temporaries: it is
  // the largest file, and deleted after them it went on alone for a second.
  // Named like one of them, it is that file: listed twice, two deleters
  // would go for it at once.
  const auto listed = [&](const std::string& n) { return same_name(n, state.output_name.str()); };
  const bool with_them = result_too && result_name_freed(state, state.output_name) &&
                         std::none_of(names.begin(), names.end(), listed);
  if (with_them) names.push_back(state.output_name.str());
  delete_files(names, delete_file);
  if (result_too && !with_them) free_result_name(state, state.output_name);
}

}  // namespace vorn
