/*
 * Lays out the four corners of a cell in a fixed ring order and, once a caller has filled in their
 * eastings and northings, reduces them to the box around them.
 */
#include "common/sheet_geometry.hpp"

namespace vorn {

namespace {

// Start values of the box search, beyond any zone-15 coordinate.
constexpr double kBoxStartLow = 999999999.0;
constexpr double kBoxStartHigh = -1.0;

}  // namespace

SheetCorners corners_of_cell(double north, double south, double east, double west) {
  SheetCorners corners{};
  corners[0].latitude = north;
  corners[0].longitude = east;
  corners[1].latitude = north;
  corners[1].longitude = west;
  corners[2].latitude = south;
  corners[2].longitude = west;
  corners[3].latitude = south;
  corners[3].longitude = east;
  return corners;
}

SheetBox box_of_corners(const SheetCorners& corners) {
  // The first corner replaces all four values only if its coordinates lie above -1 and below
  // 999999999: an easting of -5 would set west but leave east at -1.
  SheetBox box{kBoxStartLow, kBoxStartHigh, kBoxStartLow, kBoxStartHigh};
  for (const Corner& c : corners) {
    if (c.easting < box.west) box.west = c.easting;
    if (c.northing < box.south) box.south = c.northing;
    if (c.easting > box.east) box.east = c.easting;
    if (c.northing > box.north) box.north = c.northing;
  }
  return box;
}

}  // namespace vorn
