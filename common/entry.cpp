/*
 * Runs the pipeline and lets the exception that ends it choose the exit code, restoring the
 * previous result on each failing path.
 */
#include "common/entry.hpp"

#include <ostream>

#include "common/previous_result.hpp"
#include "platform/errors.hpp"

namespace vorn {

int run_tool(RunState& state, std::ostream& error_stream, const std::function<void()>& pipeline) {
  Console& c = state.console;
  try {
    pipeline();
    // Must follow the pipeline's return: once the files moved aside are removed, nothing can be
    // put back.
    drop_previous_result(state);
    c.flush();
    return 0;
  } catch (const FatalStop&) {
    // Put back before the wait: the console may be closed instead of answered.
    restore_previous_result(state);
    c.line();
    if (state.profile.enter_prompt_ends_line)
      c.line("Press ENTER to continue...");
    else
      c.write("Press ENTER to continue...");
    c.wait_enter();
    return 1;
  } catch (const ImmediateExit& e) {
    restore_previous_result(state);
    c.flush();
    return e.code;
  } catch (const RuntimeError& e) {
    restore_previous_result(state);
    // Pending console text goes out before the report, so the two keep their order on a shared
    // terminal.
    c.flush();
    error_stream << runtime_error_report(e) << '\n';
    error_stream.flush();
    return e.code();
  } catch (...) {
    restore_previous_result(state);
    throw;
  }
}

}  // namespace vorn
