#pragma once
// TASHEN's run from the command line to the clean-up.
#include <string>
#include <vector>

#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

// Refuses an image wider or taller than the host's 32500 cells, telling the
// limit in miles at the run's scale.
void check_image_size(TashenState& state);

// The pipeline over an initialised state; ends by exception on every stop.
void run_pipeline(TashenState& state, const std::vector<std::string>& args);

}  // namespace vorn::tashen
