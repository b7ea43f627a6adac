#pragma once
// The area a shapefile or a DXF drawing outlines: the union of its shapes in
// UTM zone 15 metres, however it was read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ops/polygon.hpp"
#include "host/ops/zone_datum.hpp"

namespace vorn::host {

struct VectorPolygons {
  // The rings of the union of every shape: their even-odd fill is that union,
  // holes of a polygon stay holes, overlaps and repeats count once.
  std::vector<Ring> rings;
  std::optional<ZoneDatum> where;  // from the file's coordinate system, if any
};

enum class ClosedLines { ignored, as_rings };

// The same rings, bit for bit, in the same order, and the same coordinate system.
bool same_polygons(const VectorPolygons& a, const VectorPolygons& b);

// The .PRJ beside a file (its name with the extension replaced): a DXF names
// no coordinate system itself, and a shapefile's may be spelt otherwise than
// GDAL looks for.
std::string sidecar_prj_name(std::string_view dos_name);

// False for a box that no UTM zone 15 coordinates of the state can lie in
// (northings shortened by 4,700,000 m allowed); the second refuses it.
bool plausible_utm(const Box& box);
void require_plausible_utm(const Box& box, const std::string& what);

}  // namespace vorn::host
