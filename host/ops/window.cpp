#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/ops/raster_ops.hpp"
#include "host/script/command.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

bool fits16(long long v) { return v >= -32768 && v <= 32767; }

}  // namespace

Raster derived_raster(const Raster& like, CellRange rows, CellRange columns) {
  Raster r = derived_header(like, rows, columns);
  r.cells.assign(r.cell_count(), r.offsite);
  return r;
}

Raster derived_header(const Raster& like, CellRange rows, CellRange columns) {
  if (rows.count() > kMaxRasterSide || columns.count() > kMaxRasterSide)
    throw CommandError("the result would have " + std::to_string(rows.count()) + " rows and " +
                       std::to_string(columns.count()) + " columns, more than the 32767 allowed");
  if (rows.count() < 1 || columns.count() < 1)
    throw CommandError("the result would be empty (" + std::to_string(rows.count()) + " x " +
                       std::to_string(columns.count()) + " cells)");
  // A one-cell raster carries the checks and the corner; the size follows.
  Raster r = make_raster_header(1, 1, column_centre(like, columns.first),
                                row_centre(like, rows.first), like.cell_width, like.cell_height);
  r.rows = static_cast<int32_t>(rows.count());
  r.columns = static_cast<int32_t>(columns.count());
  r.right_x = r.left_x + (r.columns - 1) * r.cell_width;
  r.bottom_y = r.top_y - (r.rows - 1) * r.cell_height;
  r.offsite = like.offsite;
  r.zone = like.zone;
  r.datum = like.datum;
  r.short_northings = like.short_northings;
  r.map_code = like.map_code;
  r.description = like.description;
  long long fr = like.first_row + rows.first;
  long long fc = like.first_column + columns.first;
  r.first_row = fits16(fr) && fits16(fr + rows.count() - 1) ? static_cast<int16_t>(fr) : 1;
  r.first_column = fits16(fc) && fits16(fc + columns.count() - 1) ? static_cast<int16_t>(fc) : 1;
  return r;
}

// Copies the overlap of `source` into a raster covering `rows` x `columns`,
// offsite beyond it; each cell is written once.
Raster window_cells(const Raster& source, CellRange rows, CellRange columns,
                    const MaskRows& rows_of) {
  Raster r = derived_header(source, rows, columns);
  r.cells.resize_for_overwrite(r.cell_count());
  const auto width = static_cast<size_t>(r.columns);
  // The result's columns [j0, j1) come from the source, the rest are offsite.
  const int64_t c0 = std::max<int64_t>(columns.first, 0);
  const int64_t c1 = std::min<int64_t>(columns.last, source.columns - 1);
  const size_t j0 = c1 < c0 ? width : static_cast<size_t>(c0 - columns.first);
  const size_t j1 = c1 < c0 ? width : static_cast<size_t>(c1 - columns.first + 1);
  const auto source_width = static_cast<size_t>(source.columns);
  for_row_writes(r.cells, r.rows, width, [&](int32_t first, int32_t end, uint8_t* band) {
    // The source rows under these, made here when the source is not made.
    std::vector<uint8_t> made;
    const int64_t s0 = std::max<int64_t>(rows.first + first, 0);
    const int64_t s1 = std::min<int64_t>(rows.first + end, source.rows);
    if (rows_of && s0 < s1 && j0 != width) {
      made.resize(static_cast<size_t>(s1 - s0) * source_width);
      rows_of(static_cast<int32_t>(s0), static_cast<int32_t>(s1), made.data());
    }
    for (int32_t i = first; i < end; ++i) {
      uint8_t* out = band + static_cast<size_t>(i - first) * width;
      const int64_t si = rows.first + i;
      if (si < 0 || si >= source.rows || j0 == width) {
        std::memset(out, r.offsite, width);
        continue;
      }
      const uint8_t* in = rows_of ? made.data() + static_cast<size_t>(si - s0) * source_width
                                  : source.cells.data() + static_cast<size_t>(si) * source_width;
      std::memset(out, r.offsite, j0);
      std::memcpy(out + j0, in + static_cast<size_t>(c0), j1 - j0);
      std::memset(out + j1, r.offsite, width - j1);
    }
  });
  return r;
}

void window_ranges_xy(const Raster& source, double top, double bottom, double left, double right,
                      CellRange& rows, CellRange& columns) {
  if (!(top > bottom)) throw CommandError("the top Y coordinate must lie north of the bottom one");
  if (!(right > left)) throw CommandError("the right X coordinate must lie east of the left one");
  columns = centres_within(column_position(source, left), column_position(source, right));
  rows = centres_within(row_position(source, top), row_position(source, bottom));
  if (rows.count() == 0 || columns.count() == 0)
    throw CommandError("the window holds no cell centre");
}

void window_ranges_rows_columns(const Raster& source, long long first_row, long long last_row,
                                long long first_column, long long last_column, CellRange& rows,
                                CellRange& columns) {
  if (last_row < first_row) throw CommandError("the last row comes before the first");
  if (last_column < first_column) throw CommandError("the last column comes before the first");
  rows = CellRange{first_row - source.first_row, last_row - source.first_row};
  columns = CellRange{first_column - source.first_column, last_column - source.first_column};
}

Raster window_xy(const Raster& source, double top, double bottom, double left, double right,
                 const MaskRows& rows_of) {
  CellRange rows, columns;
  window_ranges_xy(source, top, bottom, left, right, rows, columns);
  return window_cells(source, rows, columns, rows_of);
}

Raster window_rows_columns(const Raster& source, long long first_row, long long last_row,
                           long long first_column, long long last_column, const MaskRows& rows_of) {
  CellRange rows, columns;
  window_ranges_rows_columns(source, first_row, last_row, first_column, last_column, rows, columns);
  return window_cells(source, rows, columns, rows_of);
}

void require_same_frame(const Raster& base, const Raster& other, const std::string& what) {
  if (base.zone != other.zone)
    throw CommandError(what + " is in UTM zone " + std::to_string(other.zone) + ", the base in " +
                       std::to_string(base.zone));
}

}  // namespace vorn::host
