#pragma once
// Buffer and clip: rasterising the boundary, the buffer window, the clip of
// the output, and the relabelling copy of a boundary DGT.
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// KELPAN, first image script.
void rasterize_boundary(RunState& state);
// All tools (per-tool bodies).
void clip_doq(RunState& state);
void buffer_raster(RunState& state);
// Copies a DGT with every non-zero label set to 1, zero labels dropped, and a
// label 1 record pair appended when there was none.
void copy_boundary_dgt(std::string_view source, std::string_view target);

}  // namespace vorn
