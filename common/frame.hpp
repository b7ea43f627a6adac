#pragma once
// The tool frame: fatal stop, file probes, temporary names and clean-up.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_state.hpp"

namespace vorn {

// Ends the run through the entry point's "Press ENTER to continue..." wait.
[[noreturn]] void fatal_stop();
// Writes an empty line and `message` as a line, then makes the fatal stop.
[[noreturn]] void fatal_message(RunState& state, std::string_view message);

// True when the file can be opened for reading; empty names are false.
bool file_exists(std::string_view name);
// KELPAN's output probe. An existing file is opened for writing without being
// truncated, so a run that stops early keeps the previous result; a missing
// file is created empty.
bool file_writable(std::string_view name);
// As file_exists; a missing file is reported as "File not found <name>".
bool file_found(RunState& state, std::string_view name);
// Deletes the file when it exists; a failing delete is a run-time error.
void delete_file(std::string_view name);

// Deletes each of `names` with `remove` (delete_file), several at a time:
// freeing the cached pages of a large file is most of an unlink's cost, and
// files apart free theirs side by side. Every delete is tried; then the
// failure of the first one in the list's order that failed is thrown.
void delete_files(const std::vector<std::string>& names,
                  const std::function<void(std::string_view)>& remove);

// Sheet n's raster while the scripts work on it: "t$<n>.vrn".
std::string temp_raster_name(int16_t n);
// Deletes the tool's temporary files (per sheet, fixed names, output raster).
void remove_temporary_files(RunState& state);

}  // namespace vorn
