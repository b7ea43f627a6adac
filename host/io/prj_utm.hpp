#pragma once
// The one coordinate system a boundary's .prj names in nearly every request:
// UTM zone 15 north in metres on NAD27 or NAD83. Recognising it without PROJ
// lets a shapefile import run without loading GDAL.
#include <optional>
#include <string_view>

#include "host/store/raster.hpp"

namespace vorn::host {

// The datum of a .prj that is beyond doubt UTM zone 15 north in metres on
// NAD27 or NAD83, written as one line of WKT the way ESRI software and GDAL
// write it (no blanks between its elements, nothing after it but line
// ends), with nothing in it besides the datum, ellipsoid, prime meridian,
// units, projection and its five parameters. std::nullopt for any other
// text, which only GDAL can then read.
std::optional<Datum> plain_utm15_prj(std::string_view text);

}  // namespace vorn::host
