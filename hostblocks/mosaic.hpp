#pragma once
// Header edits, alignment of every sheet to the first, and the mosaic in
// batches of at most ten rasters into output_name.
#include "common/run_state.hpp"

namespace vorn {

void align_quarter_quads(RunState& state);
void mosaic_quarter_quads(RunState& state);

}  // namespace vorn
