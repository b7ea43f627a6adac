#pragma once
// KELPAN's raster size check: a raster whose coordinate extent disagrees with
// its rows and columns gets a head block that makes them agree.
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

void verify_file_size(RunState& state, std::string_view name);
void verify_all_file_sizes(RunState& state);

}  // namespace vorn
