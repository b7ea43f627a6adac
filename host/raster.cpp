/*
 * Builds rasters from a size, the north-west cell centre and a cell size. The header variant does
 * the checking and leaves the cells empty; make_raster adds cells filled with the offsite value.
 */
#include "host/raster.hpp"

#include <cstdint>
#include <string>

#include "host/command.hpp"

namespace vorn::host {

Raster make_raster(int32_t rows, int32_t columns, double left_x, double top_y, double cell_width,
                   double cell_height) {
  Raster r = make_raster_header(rows, columns, left_x, top_y, cell_width, cell_height);
  r.cells.assign(r.cell_count(), r.offsite);
  return r;
}

Raster make_raster_header(int32_t rows, int32_t columns, double left_x, double top_y,
                          double cell_width, double cell_height) {
  if (rows < 1 || columns < 1)
    throw CommandError("the result would be empty (" + std::to_string(rows) + " x " +
                       std::to_string(columns) + " cells)");
  if (rows > kMaxRasterSide || columns > kMaxRasterSide)
    throw CommandError("the result would have " + std::to_string(rows) + " rows and " +
                       std::to_string(columns) + " columns, more than the 32767 allowed");
  // Written as negated comparisons so that NaN is refused too.
  if (!(cell_width > 0) || !(cell_height > 0)) throw CommandError("cell size must be positive");
  Raster r;
  r.rows = rows;
  r.columns = columns;
  r.cell_width = cell_width;
  r.cell_height = cell_height;
  r.left_x = left_x;
  r.top_y = top_y;
  // Centres of the first and last columns lie columns - 1 cells apart: 4 columns of 30 m from 100
  // end at 190.
  r.right_x = left_x + (columns - 1) * cell_width;
  r.bottom_y = top_y - (rows - 1) * cell_height;
  return r;
}

}  // namespace vorn::host
