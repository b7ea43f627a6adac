#pragma once
// The stages of a MORVIK request after the command line, in their order.
#include "morvik/morvik_state.hpp"

namespace vorn::morvik {

// Reads the boundary, refuses an area wider or higher than the host takes,
// grows it by the buffer, and sets boundary_extent, sheet_extent, the
// northing-shift flag and aoi_extent (the sheets' frame).
void prepare_extent(MorvikState& state);
// The whole request: command line checked, boundary to clean-up.
void run_pipeline(MorvikState& state);

}  // namespace vorn::morvik
