#pragma once
// The area a shapefile or a DXF drawing outlines, read through OGR: the union
// of its shapes in UTM zone 15 metres.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ops/gdal_support.hpp"
#include "host/ops/polygon.hpp"

namespace vorn::host {

struct VectorPolygons {
  // The rings of the union of every shape: their even-odd fill is that union,
  // holes of a polygon stay holes, overlaps and repeats count once.
  std::vector<Ring> rings;
  std::optional<ZoneDatum> where;  // from the file's coordinate system, if any
};

enum class ClosedLines { ignored, as_rings };

// Every polygon (all parts, holes included) of every layer; with
// ClosedLines::as_rings also every closed polyline, as the area it encloses.
// Shapes in a coordinate system other than UTM zone 15 (from the layer, or a
// .prj beside the file) are reprojected into zone 15 on their datum family,
// with a line on `notes`. Throws CommandError when the file cannot be read,
// and for coordinates without a coordinate system that cannot be UTM metres.
VectorPolygons read_vector_polygons(std::string_view dos_name, std::string_view kind,
                                    ClosedLines closed_lines, std::ostream& notes);

// Refuses a box that no UTM zone 15 coordinates of the state can lie in
// (northings shortened by 4,700,000 m allowed).
void require_plausible_utm(const Box& box, const std::string& what);

}  // namespace vorn::host
