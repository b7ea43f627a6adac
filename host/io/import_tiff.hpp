#pragma once
// The georeferenced TIFF as the map sheets come: GeoTIFF tags, or a world
// file beside it.
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "host/script/command.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// Reads an 8-bit single-band TIFF with its palette. Zone and datum come from
// its coordinate system; a sheet georeferenced by a world file alone takes
// its zone from the longitude digits of its name, on NAD27. Throws
// CommandError for a file GDAL cannot read or one without georeferencing.
// Cells equal to the image's declared nodata value become offsite; cells of
// the offsite value that are data keep apart from offsite (offsite_map).
Raster read_tiff(std::string_view dos_name, std::ostream& notes = std::cerr);

// What each cell value of an image becomes.
struct CellMap {
  std::array<uint8_t, 256> to{};
  bool identity = true;     // every value stays
  bool white_lost = false;  // the offsite value is data but has no stand-in
};

// The declared nodata value becomes `offsite`. When `offsite` itself is data
// (no nodata value, or another one), it becomes a value of the same look: one
// grey level down for an image without a palette, otherwise another palette
// entry of the same colour; when there is none it stays (white_lost).
CellMap offsite_map(std::optional<uint8_t> nodata, const std::vector<PaletteEntry>& palette,
                    uint8_t offsite);

// The UTM zone of a sheet from the block longitude in characters 4 to 6 of
// its base name (O44093A1: 093, zone 15); 0 when they are not digits.
int zone_of_sheet_name(std::string_view dos_name);

// imp, file type 1, import type 12.
void import_tiff(CommandContext& ctx);

}  // namespace vorn::host
