/*
 * Cuts a rectangle of cells out of a raster and builds the header that goes with it; the rectangle
 * may reach past the source's edges or miss it altogether. Coordinates or row and column numbers
 * first become inclusive ranges counted from the source's first cell. window_cells then derives
 * the header, which throws on unusable sizes before cells are allocated, and fills the rows.
 * Source rows come from the raster's own array or from a function that makes them on request, and
 * both paths end in copy_window_rows.
 */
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

// The ranges are relative to `like` and may start below 0 or end past its last cell; only their
// counts are limited, and the corner is extrapolated from the grid of `like`.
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
  // These casts rely on the checks above, which keep both counts between 1 and 32767.
  r.rows = static_cast<int32_t>(rows.count());
  r.columns = static_cast<int32_t>(columns.count());
  // Edge coordinates are cell centres, hence the count less one: 10 columns 30 wide from left_x
  // 1000 end at 1270.
  r.right_x = r.left_x + (r.columns - 1) * r.cell_width;
  r.bottom_y = r.top_y - (r.rows - 1) * r.cell_height;
  r.offsite = like.offsite;
  r.zone = like.zone;
  r.datum = like.datum;
  r.short_northings = like.short_northings;
  r.map_code = like.map_code;
  r.description = like.description;
  // The window keeps the source's numbering, so with first_row 1 a range starting at 5 is numbered
  // from 6. Both its ends must fit 16 bits: 1000 rows starting at 32000 would reach 32999, so
  // their numbering restarts at 1.
  long long fr = like.first_row + rows.first;
  long long fc = like.first_column + columns.first;
  r.first_row = fits16(fr) && fits16(fr + rows.count() - 1) ? static_cast<int16_t>(fr) : 1;
  r.first_column = fits16(fc) && fits16(fc + columns.count() - 1) ? static_cast<int16_t>(fc) : 1;
  return r;
}

// Window columns [j0, j1) lie on the source, starting at its column c0. For 10 source columns and
// the range -2 to 12 this gives width 15, j0 2, j1 12 and c0 0.
WindowColumns window_columns(const Raster& source, CellRange columns) {
  const auto width = static_cast<size_t>(columns.count());
  const int64_t c0 = std::max<int64_t>(columns.first, 0);
  const int64_t c1 = std::min<int64_t>(columns.last, source.columns - 1);
  // Without overlap j0 equals the width, which the copying code tests for; with overlap j0 is
  // always smaller.
  if (c1 < c0) return {width, width, width, 0};
  return {width, static_cast<size_t>(c0 - columns.first),
          static_cast<size_t>(c1 - columns.first + 1), static_cast<size_t>(c0)};
}

// `in` begins at source row s0, not necessarily row 0, and `out` at window row `first`. Each row
// is written over its full width, so callers may pass uninitialised memory.
void copy_window_rows(const WindowColumns& w, uint8_t offsite, int32_t source_rows,
                      size_t source_width, int64_t row_offset, int32_t first, int32_t end,
                      const uint8_t* in, int64_t s0, uint8_t* out) {
  for (int32_t i = first; i < end; ++i, out += w.width) {
    const int64_t si = row_offset + i;
    // This test comes before any pointer into `in` is formed, as rows off the source have no data
    // there.
    if (si < 0 || si >= source_rows || w.j0 == w.width) {
      std::memset(out, offsite, w.width);
      continue;
    }
    const uint8_t* row = in + static_cast<size_t>(si - s0) * source_width;
    std::memset(out, offsite, w.j0);
    std::memcpy(out + w.j0, row + w.c0, w.j1 - w.j0);
    std::memset(out + w.j1, offsite, w.width - w.j1);
  }
}

namespace {

// The source rows under window rows [first, end), made by `rows_of` into
// `made`; the first of them, s0, and one past the last, s1.
void make_source_rows(const MaskRows& rows_of, int32_t source_rows, size_t source_width,
                      int64_t row_offset, int32_t first, int32_t end, std::vector<uint8_t>& made,
                      int64_t& s0) {
  // s0 is set even when no row overlaps; `made` is then left as it was, and copy_window_rows does
  // not read it because all those rows are off the source.
  s0 = std::max<int64_t>(row_offset + first, 0);
  const int64_t s1 = std::min<int64_t>(row_offset + end, source_rows);
  if (s0 >= s1) return;
  made.resize(static_cast<size_t>(s1 - s0) * source_width);
  rows_of(static_cast<int32_t>(s0), static_cast<int32_t>(s1), made.data());
}

// Source rows made for a window are made at most about this many bytes at
// a time.
constexpr size_t kMadeBytes = size_t{1} << 20;

// Window rows [first, end) into `out` from source rows `rows_of` makes. They
// are whole rows: a narrow window's rows span many, so they are made a
// megabyte or so at a time.
void copy_made_rows(const WindowColumns& w, uint8_t offsite, const MaskRows& rows_of,
                    int32_t source_rows, size_t source_width, int64_t row_offset, int32_t first,
                    int32_t end, uint8_t* out) {
  // A source 4096 cells wide is made 256 rows at a time; one wider than a megabyte still advances
  // by one row, and the inner max avoids dividing by zero.
  const auto part =
      static_cast<int32_t>(std::max<size_t>(1, kMadeBytes / std::max<size_t>(source_width, 1)));
  std::vector<uint8_t> made;
  for (int32_t at = first; at < end; at += part) {
    const int32_t stop = std::min(end, at + part);
    int64_t s0 = 0;
    // When no column overlaps, no source rows are made and the copy just writes offsite.
    if (w.j0 != w.width)
      make_source_rows(rows_of, source_rows, source_width, row_offset, at, stop, made, s0);
    copy_window_rows(w, offsite, source_rows, source_width, row_offset, at, stop, made.data(), s0,
                     out + static_cast<size_t>(at - first) * w.width);
  }
}

}  // namespace

// Copies the overlap of `source` into a raster covering `rows` x `columns`,
// offsite beyond it; each cell is written once.
Raster window_cells(const Raster& source, CellRange rows, CellRange columns,
                    const MaskRows& rows_of) {
  Raster r = derived_header(source, rows, columns);
  // The cells start uninitialised, so the passes below must between them cover all rows.
  r.cells.resize_for_overwrite(r.cell_count());
  const WindowColumns w = window_columns(source, columns);
  const auto source_width = static_cast<size_t>(source.columns);
  for_row_writes(r.cells, r.rows, w.width, [&](int32_t first, int32_t end, uint8_t* out) {
    // An empty rows_of means that source.cells is filled; otherwise only the source's header is
    // used.
    if (!rows_of) {
      copy_window_rows(w, r.offsite, source.rows, source_width, rows.first, first, end,
                       source.cells.data(), 0, out);
      return;
    }
    // The source rows under these, made here when the source is not made.
    copy_made_rows(w, r.offsite, rows_of, source.rows, source_width, rows.first, first, end, out);
  });
  return r;
}

// The returned function captures values and not `source`, which may go away before it is called.
// It takes window rows, so it can itself serve as the rows_of of a further window.
MaskRows window_rows(const Raster& source, CellRange rows, CellRange columns, MaskRows rows_of) {
  const WindowColumns w = window_columns(source, columns);
  return [w, rows_of = std::move(rows_of), offsite = source.offsite, source_rows = source.rows,
          source_width = static_cast<size_t>(source.columns),
          row_offset = rows.first](int32_t first, int32_t end, uint8_t* out) {
    copy_made_rows(w, offsite, rows_of, source_rows, source_width, row_offset, first, end, out);
  };
}

void window_ranges_xy(const Raster& source, double top, double bottom, double left, double right,
                      CellRange& rows, CellRange& columns) {
  // Written as a negation so that a NaN coordinate is rejected too.
  if (!(top > bottom)) throw CommandError("the top Y coordinate must lie north of the bottom one");
  if (!(right > left)) throw CommandError("the right X coordinate must lie east of the left one");
  columns = centres_within(column_position(source, left), column_position(source, right));
  // Row positions grow southwards, so the top gives the start of the range.
  rows = centres_within(row_position(source, top), row_position(source, bottom));
  if (rows.count() == 0 || columns.count() == 0)
    throw CommandError("the window holds no cell centre");
}

void window_ranges_rows_columns(const Raster& source, long long first_row, long long last_row,
                                long long first_column, long long last_column, CellRange& rows,
                                CellRange& columns) {
  if (last_row < first_row) throw CommandError("the last row comes before the first");
  if (last_column < first_column) throw CommandError("the last column comes before the first");
  // Numbers become offsets: with first_row 1, rows 5 to 10 turn into 4 to 9. Rows beyond the
  // source are accepted here and come out as offsite.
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

// `what` opens the error message, so it should name `other`.
void require_same_frame(const Raster& base, const Raster& other, const std::string& what) {
  if (base.zone != other.zone)
    throw CommandError(what + " is in UTM zone " + std::to_string(other.zone) + ", the base in " +
                       std::to_string(base.zone));
}

}  // namespace vorn::host
