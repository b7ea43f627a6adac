#pragma once
// A tool's entry point: runs the pipeline and turns the ways a run ends into
// the exit code (completed: 0; fatal stop: "Press ENTER to continue..." and
// 1; immediate stop: 1; run-time error: the report on stderr and its
// number). A run that does not complete gets its previous result back.
#include <functional>
#include <iosfwd>

#include "common/run_state.hpp"

namespace vorn {

int run_tool(RunState& state, std::ostream& error_stream, const std::function<void()>& pipeline);

}  // namespace vorn
