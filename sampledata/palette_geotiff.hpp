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

enum class Georeferencing {
  geotiff_tags,  // GeoTIFF tags with the frame's EPSG code
  world_file,    // a plain TIFF and a world file (.TFW) beside it, no coordinate system
};

// Writes `data` (grid.height rows of grid.width indices) with the sheet
// palette and the grid's georeferencing.
void write_palette_geotiff(const std::string& path, const PixelGrid& grid,
                           const std::vector<uint8_t>& data,
                           Georeferencing georef = Georeferencing::geotiff_tags);

// The world file's name beside a TIFF: O46095A8.TIF gives O46095A8.TFW.
std::string world_file_name(const std::string& tif_path);

}  // namespace vorn::sample
