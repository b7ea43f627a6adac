#pragma once
// Cell lattices. Positions along an axis are measured in cells from a
// lattice's outer edge (west edge for columns, north edge for rows, growing
// east and south); cell k spans [k, k + 1) and has its centre at k + 0.5.
#include <cmath>
#include <cstdint>

#include "host/store/raster.hpp"

namespace vorn::host {

// Half-open range [first, last] of whole cells; empty when last < first.
struct CellRange {
  int64_t first = 0;
  int64_t last = -1;
  int64_t count() const { return last >= first ? last - first + 1 : 0; }
};

// Slack for positions computed in floating point, in cells: a centre within
// it of an edge counts as on the edge.
inline constexpr double kCellSlack = 1e-6;

// The cells whose centres lie in [lo, hi) (positions in cells).
inline CellRange centres_within(double lo, double hi) {
  CellRange r;
  if (!std::isfinite(lo) || !std::isfinite(hi) || std::fabs(lo) > 1e12 || std::fabs(hi) > 1e12)
    return r;
  r.first = static_cast<int64_t>(std::ceil(lo - 0.5 - kCellSlack));
  r.last = static_cast<int64_t>(std::ceil(hi - 0.5 - kCellSlack)) - 1;
  return r;
}

// The cell of a lattice that holds the position p (in cells).
inline int64_t cell_at(double p) { return static_cast<int64_t>(std::floor(p + kCellSlack)); }

// Position of easting x in columns of r, and of northing y in rows of r.
inline double column_position(const Raster& r, double x) {
  return (x - r.west_edge()) / r.cell_width;
}
inline double row_position(const Raster& r, double y) {
  return (r.north_edge() - y) / r.cell_height;
}

// Centre of column j / row i of r.
inline double column_centre(const Raster& r, int64_t j) {
  return r.left_x + static_cast<double>(j) * r.cell_width;
}
inline double row_centre(const Raster& r, int64_t i) {
  return r.top_y - static_cast<double>(i) * r.cell_height;
}

}  // namespace vorn::host
