#pragma once
// Sheet geometry the three tools share: the corners of a latitude/longitude
// cell, the box around its projected corners and the closed-range overlap test.
#include "common/run_state.hpp"

namespace vorn {

// Corners north-east, north-west, south-west, south-east of the cell, in
// degrees; eastings and northings are 0 until projected.
SheetCorners corners_of_cell(double north, double south, double east, double west);

// Least and greatest easting and northing of the projected corners, searched
// from 999999999 and -1.
SheetBox box_of_corners(const SheetCorners& corners);

// [low, high] meets the closed range [first, last]: an end inside it, or the
// range spanning it.
template <typename T>
constexpr bool ranges_meet(T low, T high, T first, T last) {
  return (low >= first && low <= last) || (high >= first && high <= last) ||
         (low < first && high > last);
}

}  // namespace vorn
