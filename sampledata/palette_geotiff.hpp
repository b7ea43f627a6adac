#pragma once
// Topographic sheets as 8-bit palette GeoTIFFs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sampledata/render.hpp"

namespace vorn::sample {

// Red, green, blue intensities (0 to 1000) of the topographic-sheet colours,
// by index; indices 13 to 254 are black, 255 white.
std::array<std::array<int, 3>, 256> sheet_palette();

// Writes `data` (grid.height rows of grid.width indices) with the sheet
// palette, the grid's georeferencing and its frame's EPSG code.
void write_palette_geotiff(const std::string& path, const PixelGrid& grid,
                           const std::vector<uint8_t>& data);

}  // namespace vorn::sample
