#pragma once
// The polygons of a shapefile or a DXF drawing, read through OGR.
#include <optional>
#include <string_view>
#include <vector>

#include "host/import_gdal.hpp"
#include "host/polygon.hpp"

namespace vorn::host {

struct VectorPolygons {
  std::vector<std::vector<Ring>> features;  // the rings of each feature
  std::optional<ZoneDatum> where;           // from the file's coordinate system, if any
};

enum class ClosedLines { ignored, as_rings };

// Every polygon (all parts, holes included) of every layer; with
// ClosedLines::as_rings also every closed polyline, as a ring of its own.
// Throws CommandError when the file cannot be read.
VectorPolygons read_vector_polygons(std::string_view dos_name, std::string_view kind,
                                    ClosedLines closed_lines);

// All rings of all features in one list.
std::vector<Ring> all_rings(const VectorPolygons& polygons);

}  // namespace vorn::host
