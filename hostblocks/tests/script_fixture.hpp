#pragma once
// A run state in a fresh temporary directory (the current directory while the
// fixture lives), a captured console, and the script written by the blocks.
#include <sstream>
#include <string>

#include "common/host_driver.hpp"
#include "common/run_state.hpp"
#include "platform/console.hpp"
#include "testsupport/support.hpp"

namespace vorn::test {

struct ScriptFixture {
  explicit ScriptFixture(const ToolProfile& tool) : state(tool, console) {}

  void open() { open_script(state, "test.vrc"); }
  // Closes the script without the closing line and returns its bytes.
  std::string script() {
    close_script_plain(state);
    return read_file(dir / "test.vrc");
  }
  std::string out() const { return console_out.str(); }

  TempDir dir;
  ScopedCwd cwd{dir.path()};
  std::ostringstream console_out;
  std::istringstream console_in;
  Console console{console_out, console_in, false};
  RunState state;
};

}  // namespace vorn::test
