#pragma once
// The georeferenced TIFF as the map sheets come: GeoTIFF tags, or a world
// file beside it.
#include <string_view>

#include "host/command.hpp"
#include "host/raster.hpp"

namespace vorn::host {

// Reads an 8-bit single-band TIFF with its palette. Zone and datum come from
// its coordinate system; a sheet georeferenced by a world file alone takes
// its zone from the longitude digits of its name, on NAD27. Throws
// CommandError for a file GDAL cannot read or one without georeferencing.
Raster read_tiff(std::string_view dos_name);

// The UTM zone of a sheet from the block longitude in characters 4 to 6 of
// its base name (O44093A1: 093, zone 15); 0 when they are not digits.
int zone_of_sheet_name(std::string_view dos_name);

// imp, file type 1, import type 12.
void import_tiff(CommandContext& ctx);

}  // namespace vorn::host
