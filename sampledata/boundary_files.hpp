#pragma once
// The sample area's outline and the boundary files made from it.
#include <string>
#include <vector>

#include "sampledata/ground_frame.hpp"

namespace vorn::sample {

// An irregular outline around the area centre, `radius` metres on average,
// clockwise, in ground metres (zone 15, NAD83); the first vertex is
// not repeated at the end.
std::vector<Xy> area_outline(double radius);

// Even-odd point-in-polygon test and the distance to the outline's edges.
bool inside_outline(const std::vector<Xy>& outline, Xy p);
double distance_to_outline(const std::vector<Xy>& outline, Xy p);

// ESRI shapefile (.shp, .shx, .dbf, .prj) of one polygon.
void write_shapefile(const std::string& path, const std::vector<Xy>& outline);
// Drawing exchange file with the outline as one closed polyline.
void write_dxf(const std::string& path, const std::vector<Xy>& outline);
// The tools keep at most 500 coordinate entries (250 points) of a record.
constexpr size_t max_dgt_points = 250;

// VORN vector file (written by the engine's own writer): a header with the outline's box, one line
// record of the closed ring (coordinates in centimetres from the box's west and south edges) and a
// label record. With `shorten` every northing lacks northing_shortening.
void write_dgt(const std::string& path, const std::vector<Xy>& outline, bool shorten,
               int label = 1);

}  // namespace vorn::sample
