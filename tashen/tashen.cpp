/*
 * Builds a new TashenState for each call and hands run_pipeline to run_tool, whose result is the
 * exit code.
 */
#include "tashen/tashen.hpp"

#include "common/entry.hpp"
#include "tashen/pipeline.hpp"
#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

int run_tashen(const std::vector<std::string>& args, Console& console, std::ostream& err) {
  TashenState state(console);
  return run_tool(state, err, [&] { run_pipeline(state, args); });
}

}  // namespace vorn::tashen
