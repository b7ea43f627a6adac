#pragma once
// Polygons as rings of map points, and their rasterising: a cell belongs to
// the polygon when its centre does, by the even-odd rule over all rings, so
// holes (and islands in holes) come out right whatever the ring orientation.
#include <cstdint>
#include <vector>

#include "host/store/raster.hpp"
#include "host/store/rings.hpp"

namespace vorn::host {

struct Box {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

// The bounding box of every point of the rings; throws CommandError when they
// hold no point.
Box bounds(const std::vector<Ring>& rings);

// A raster covering `box` on the lattice whose cell edges lie on multiples of
// `cell` metres (at least one cell each way), all cells offsite. Throws
// CommandError for a cell size that is not a positive finite number or a grid
// over 32,767 cells.
Raster aligned_raster(const Box& box, double cell);
// The same raster's header alone, its cells still to be written.
Raster aligned_header(const Box& box, double cell);

// Sets to `value` every cell of `raster` whose centre lies inside the rings
// (even-odd over all of them together). Cells outside stay as they are.
void fill_rings(const std::vector<Ring>& rings, uint8_t value, Raster& raster);
// Writes every cell of `raster` (its cells sized, of any value): `value`
// where fill_rings would set it, the offsite value elsewhere.
void paint_rings(const std::vector<Ring>& rings, uint8_t value, Raster& raster);

}  // namespace vorn::host
