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

// A lattice to paint on: its north-west cell centre, cell size, size and
// the value of the cells outside.
struct PaintLattice {
  double left_x = 0;
  double top_y = 0;
  double cell_width = 1;
  double cell_height = 1;
  int32_t rows = 0;
  int32_t columns = 0;
  uint8_t offsite = 255;
};
// Rows first_row .. end_row - 1 of `lattice` as paint_rings writes them, into
// `out` (row first_row at `out`, `columns` cells a row), on the calling
// thread: for a caller that needs a few rows at a time, never the whole.
void paint_ring_rows(const std::vector<Ring>& rings, uint8_t value, const PaintLattice& lattice,
                     int32_t first_row, int32_t end_row, uint8_t* out);

}  // namespace vorn::host
