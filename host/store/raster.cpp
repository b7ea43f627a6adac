/*
 * Builds rasters from a size and position, or from the header of an existing one. Both
 * constructors go through make_raster_header, which checks the arguments before any cells are
 * allocated; both copying helpers start from header_copy, so a field missing there is lost in each
 * of them.
 */
#include "host/store/raster.hpp"

#include <cstdint>
#include <string>

#include "host/script/command_error.hpp"

namespace vorn::host {

Raster make_raster(int32_t rows, int32_t columns, double left_x, double top_y, double cell_width,
                   double cell_height) {
  Raster r = make_raster_header(rows, columns, left_x, top_y, cell_width, cell_height);
  // Filled with the header's default offsite value, 255; a caller that changes offsite later must
  // refill the cells.
  r.cells.assign(r.cell_count(), r.offsite);
  return r;
}

Raster make_raster_header(int32_t rows, int32_t columns, double left_x, double top_y,
                          double cell_width, double cell_height) {
  if (rows < 1 || columns < 1)
    throw CommandError("the result would be empty (" + std::to_string(rows) + " x " +
                       std::to_string(columns) + " cells)");
  // first_row stays 1, so at 32767 rows last_row() still fits its 16 bits.
  if (rows > kMaxRasterSide || columns > kMaxRasterSide)
    throw CommandError("the result would have " + std::to_string(rows) + " rows and " +
                       std::to_string(columns) + " columns, more than the 32767 allowed");
  // Written as a negated comparison so that NaN is refused too.
  if (!(cell_width > 0) || !(cell_height > 0)) throw CommandError("cell size must be positive");
  Raster r;
  r.rows = rows;
  r.columns = columns;
  r.cell_width = cell_width;
  r.cell_height = cell_height;
  r.left_x = left_x;
  r.top_y = top_y;
  // Centre to centre: 3 columns of 10 m from left_x 100 end at 120, with the east edge at 125.
  r.right_x = left_x + (columns - 1) * cell_width;
  r.bottom_y = top_y - (rows - 1) * cell_height;
  return r;
}

Raster same_header(const Raster& like) {
  Raster r = header_copy(like);
  // The cells hold arbitrary values until the caller sets them.
  r.cells.resize_for_overwrite(like.cell_count());
  return r;
}

Raster header_copy(const Raster& like) {
  // Every field but the cells (keep in step with Raster), and the outline:
  // the new cells are not the polygon's.
  Raster r;
  r.rows = like.rows;
  r.columns = like.columns;
  r.first_row = like.first_row;
  r.first_column = like.first_column;
  r.top_y = like.top_y;
  r.bottom_y = like.bottom_y;
  r.left_x = like.left_x;
  r.right_x = like.right_x;
  r.cell_width = like.cell_width;
  r.cell_height = like.cell_height;
  r.offsite = like.offsite;
  r.zone = like.zone;
  r.datum = like.datum;
  r.short_northings = like.short_northings;
  r.frame_known = like.frame_known;
  r.description = like.description;
  r.map_code = like.map_code;
  r.palette = like.palette;
  return r;
}

Raster header_with_outline(const Raster& like) {
  Raster r = header_copy(like);
  // Copying an OutlineRef drops its outline, so the shared pointer is wrapped in a new one and
  // moved in.
  r.outline = OutlineRef(like.outline.shared());
  return r;
}

}  // namespace vorn::host
