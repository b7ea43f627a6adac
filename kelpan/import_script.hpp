#pragma once
// The first script's per-quarter-quad blocks: import of the DOQ image,
// resampling to the cell size, the move into zone 15, the window to the area
// and the contrast stretch.
#include <cstdint>
#include <string_view>

#include "kelpan/kelpan_state.hpp"

namespace vorn::kelpan {

// Import, resample, projection and window blocks of entries 1 to sheet_count.
// An image file missing in all three places ends the run at once.
void ingest_quarter_quads(KelpanState& state);
// Resamples `raster` to cell_size (scale 1 / cell_size).
void rescale_quarter_quads(KelpanState& state, std::string_view raster);
void stretch_quarter_quads(KelpanState& state);
// Reads entry k's header for its extent, then windows its raster t$<k>.vrn to the
// area unless the quarter quad lies wholly inside it.
void window_quarter_quads(KelpanState& state, int16_t k);

}  // namespace vorn::kelpan
