#include "common/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/previous_result.hpp"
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

void remove_sheet_files(RunState& state, int16_t i) {
  const std::string n = std::to_string(i);
  for (const SheetFileName& f : state.profile.sheet_files) delete_file(f.prefix + n + f.suffix);
}

}  // namespace

void remove_temporary_files(RunState& state) {
  for (int16_t i = 1; i <= state.sheet_count && i > 0; ++i) remove_sheet_files(state, i);
  for (const char* name : state.profile.fixed_temporaries) delete_file(name);
  if (state.profile.result_always_tiff || state.output_type != 'E')
    free_result_name(state, state.output_name);
}

}  // namespace vorn
