#pragma once
// TASHEN's run from the command line to the clean-up.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

// Refuses an image wider or taller than the host's 32500 cells, telling the
// limit in miles at the run's scale.
void check_image_size(TashenState& state);

// The pipeline over an initialised state; ends by exception on every stop.
void tashen_pipeline(TashenState& state, const std::vector<std::string>& args);

}  // namespace vorn::tashen

namespace vorn {

// `args` are the arguments after the program name; returns the exit code.
int run_tashen(const std::vector<std::string>& args, Console& console, std::ostream& err);

}  // namespace vorn
