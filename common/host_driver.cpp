#include "common/host_driver.hpp"

#include "common/frame.hpp"
#include "platform/process.hpp"
#include "platform/stale_temporaries.hpp"

namespace vorn {

std::string devices_parent(std::string_view devices_path) {
  const Text61 value = devices_path;
  const std::string& text = value.str();
  return text.size() > 7 ? text.substr(0, text.size() - 7) : std::string();
}

void set_host_dir(RunState& state, std::string_view devices_path) {
  state.host_dir = devices_parent(devices_path.empty() ? "C:\\VORN7\\DEVICES" : devices_path);
}

void read_host_location(RunState& state) { set_host_dir(state, environment_value("CGIPATH")); }

std::string host_program(const RunState& state) { return state.host_dir.str() + "vorn.exe"; }

void host_check(RunState& state) {
  if (file_exists(host_program(state))) return;
  Console& c = state.console;
  const bool hints = state.profile.missing_host_hints;
  c.line();
  c.line("FATAL ERROR ****   Could not find vorn.exe   ***");
  if (hints) c.line("Looked for it at: " + host_program(state));
  c.line("This program uses the system environment variable CGIPATH");
  c.line("example:    SET CGIPATH=C:\\VORN7\\DEVICES");
  if (hints) c.line("Hint:  the CGIPATH variable must end with \\DEVICES");
  if (state.profile.missing_host_stop == StopForm::at_once) throw ImmediateExit{};
  fatal_stop();
}

void open_script(RunState& state, std::string_view name) {
  state.script.reset();
  state.script = File::open(name, File::Mode::create);
}

void script_line(RunState& state, std::string_view text) { state.script->write_line(text); }

void close_script(RunState& state) {
  script_line(state, "Command: q");
  close_script_plain(state);
}

void close_script_plain(RunState& state) {
  state.script->close();
  state.script.reset();
}

void run_host(RunState& state, std::string_view script_name) {
  state.console.flush();
  const ProgramEnd end = run_program(host_program(state), script_name);
  // Status 1 is a command that failed with the script run to its end, which
  // the scripts allow for; anything else left the host's work undone.
  if (end.exited_with(0) || end.exited_with(1)) return;
  // A killed host leaves the half of the file it was writing; no later run
  // of it comes to remove it.
  remove_stale_temporaries(".");
  fatal_message(
      state, "The host vorn.exe failed running " + std::string(script_name) + ": " + end.cause());
}

void require_host_result(RunState& state, std::string_view script_name, std::string_view result) {
  if (file_exists(result)) return;
  fatal_message(state, "The host vorn.exe failed running " + std::string(script_name) + ": " +
                           std::string(result) + " was not made");
}

}  // namespace vorn
