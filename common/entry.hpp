#pragma once
// A tool's entry point: runs the pipeline and turns the ways a run ends into
// the exit code (fatal stop: "Press ENTER to continue..." and 0; run-time
// error: the report on stderr and its number).
#include <functional>
#include <iosfwd>

#include "common/run_state.hpp"

namespace vorn {

int run_tool(RunState& state, std::ostream& error_stream, const std::function<void()>& pipeline);

}  // namespace vorn
