#pragma once
// The area a shapefile or a DXF drawing outlines, read through OGR: the union
// of its shapes in UTM zone 15 metres.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "host/io/vector_polygons.hpp"
#include "host/ops/gdal_support.hpp"

namespace vorn::host {

// Every polygon (all parts, holes included) of every layer; with
// ClosedLines::as_rings also every closed polyline, as the area it encloses.
// Shapes in a coordinate system other than UTM zone 15 (from the layer, or a
// .prj beside the file) are reprojected into zone 15 on their datum family,
// with a line on `notes`. Throws CommandError when the file cannot be read,
// and for coordinates without a coordinate system that cannot be UTM metres.
VectorPolygons read_vector_polygons(std::string_view dos_name, std::string_view kind,
                                    ClosedLines closed_lines, std::ostream& notes);

}  // namespace vorn::host
