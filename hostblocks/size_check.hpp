#pragma once
// KELPAN's raster size check: a raster whose coordinate extent disagrees with
// its rows and columns gets a head block that makes them agree.
#include <string_view>

#include "common/raster_header.hpp"
#include "common/run_state.hpp"

namespace vorn {

// Metres: no map reaches a coordinate beyond this, and whole-metre sums and
// differences of such values stay within the 32-bit fields of the scripts.
inline constexpr double kMaxHeaderCoordinate = 1.0e9;

// All four centre coordinates finite and within kMaxHeaderCoordinate of zero.
bool usable_header_coordinates(const RasterHeader& header);
// Stops with `fatal_text` and the file's name unless usable_header_coordinates.
void require_usable_coordinates(RunState& state, const RasterHeader& header, std::string_view name,
                                std::string_view fatal_text);

void verify_file_size(RunState& state, std::string_view name);
void verify_all_file_sizes(RunState& state);

}  // namespace vorn
