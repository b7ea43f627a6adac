#pragma once
// Shapefiles read with shapelib and their shapes joined with GEOS, without
// GDAL: a boundary import then does not load it. Built into the module
// vorn-shape.so.
#include <optional>
#include <string_view>

#include "host/io/vector_polygons.hpp"

namespace vorn::host {

// The shapefile's polygons exactly as read_vector_polygons gives them, for a
// file of single-ring polygons, each valid, in UTM zone 15 (a plain .prj, see
// plain_utm15_prj) or with no .prj and coordinates that can be zone 15
// metres. std::nullopt for every other file, a broken one included: GDAL then
// reads it, and gives its result or its message.
std::optional<VectorPolygons> read_plain_shapefile(std::string_view dos_name);

}  // namespace vorn::host
