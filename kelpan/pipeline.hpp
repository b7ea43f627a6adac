#pragma once
// KELPAN's run from the environment and the command line to the clean-up.
#include <string>
#include <vector>

#include "kelpan/kelpan_state.hpp"

namespace vorn::kelpan {

// The pipeline over a fresh state; ends by exception on every stop.
void run_pipeline(KelpanState& state, const std::vector<std::string>& args);

}  // namespace vorn::kelpan
