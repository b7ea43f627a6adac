#include "common/entry.hpp"

#include <ostream>

#include "platform/errors.hpp"

namespace vorn {

int run_tool(RunState& state, std::ostream& error_stream, const std::function<void()>& pipeline) {
  Console& c = state.console;
  try {
    pipeline();
    c.flush();
    return 0;
  } catch (const FatalStop&) {
    c.line();
    if (state.tool == Tool::morvik)
      c.line("Press ENTER to continue...");
    else
      c.write("Press ENTER to continue...");
    c.wait_enter();
    return 0;
  } catch (const ImmediateExit& e) {
    c.flush();
    return e.code;
  } catch (const RuntimeError& e) {
    c.flush();
    error_stream << runtime_error_report(e) << '\n';
    error_stream.flush();
    return e.code();
  }
}

}  // namespace vorn
