#pragma once
// Finding and running the host program vorn.exe on command scripts.
#include <string>
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// The host directory of a DEVICES path: the path cut to 61 characters, less
// its last seven ("\DEVICES" less its backslash); empty when not longer.
std::string devices_parent(std::string_view devices_path);
// host_dir from a DEVICES path (CGIPATH or a command-line argument), empty
// meaning C:\VORN7\DEVICES.
void set_host_dir(RunState& state, std::string_view devices_path);
// Reads CGIPATH into host_dir.
void read_host_location(RunState& state);
std::string host_program(const RunState& state);
// Returns when vorn.exe exists; otherwise writes the missing-host block, with
// the hint lines when the profile has missing_host_hints, and ends the run as
// its missing_host_stop says (KELPAN, TASHEN at once; MORVIK by the fatal stop).
void host_check(RunState& state);

void open_script(RunState& state, std::string_view name);
// One line of the open script, ended with CR LF.
void script_line(RunState& state, std::string_view text);
// Writes "Command: q" and closes the script.
void close_script(RunState& state);
// Closes the script without the closing line (MORVIK's "Command: Q" script).
void close_script_plain(RunState& state);
// Runs the host on the script and waits. A host that could not be started,
// was ended by a signal or exited with status 2 or more ends the run:
// "The host vorn.exe failed running <script>: <cause>" and the fatal stop.
void run_host(RunState& state, std::string_view script_name);
// After the last run: a host that ran to its end with failed commands (status
// 1) may have made no result. Then the run ends as a failed host run does,
// with "<result> was not made" as the cause, and the previous result is kept.
void require_host_result(RunState& state, std::string_view script_name, std::string_view result);

}  // namespace vorn
