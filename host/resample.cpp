/*
 * Resamples rasters by finding, for the centre of each target cell, its place in the source.
 * Rescaling, aligning and mosaicking each set up a target raster first and then fill it, through
 * sample_nearest or, for the other rescaling method, through bilinear_at. Nearest sampling works
 * from one lookup table per axis, made before the rows are shared out among threads. Aligning and
 * mosaicking first require a common frame, because they compare map coordinates directly.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/format.hpp"
#include "host/command.hpp"
#include "host/parallel.hpp"
#include "host/raster_ops.hpp"

namespace vorn::host {

namespace {

// For each target cell along an axis, the source cell under its centre (-1
// when outside the source).
std::vector<int32_t> nearest_map(int32_t count, double first_position, double step,
                                 int32_t source_count) {
  std::vector<int32_t> map(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    // Positions count in source cells. A first position of 0.25 with step 0.5 gives 0.25, 0.75,
    // 1.25, 1.75 and so cells 0, 0, 1, 1. Multiplying by k, rather than adding the step
    // repeatedly, keeps rounding errors from building up.
    int64_t s = cell_at(first_position + k * step);
    map[static_cast<size_t>(k)] = s >= 0 && s < source_count ? static_cast<int32_t>(s) : -1;
  }
  return map;
}

int32_t side_after_scaling(int32_t count, double factor, const char* what) {
  // The small allowance absorbs floating-point noise: 100 * 1.1 comes out just above 110 and would
  // otherwise round up to 111.
  double n = std::ceil(count * factor - 1e-9);
  if (n > kMaxRasterSide)
    throw CommandError(std::string("the result would have ") + fixed(n, 1, 0) + " " + what +
                       ", more than the 32767 allowed");
  return std::max<int32_t>(1, static_cast<int32_t>(n));
}

// Blends the four source cells whose centres surround the position, weighted by closeness.
uint8_t bilinear_at(const Raster& s, double row_pos, double col_pos) {
  // Positions of the target centre in source centre units.
  double y = row_pos - 0.5;
  double x = col_pos - 0.5;
  int64_t under_r = cell_at(row_pos);
  int64_t under_c = cell_at(col_pos);
  // The cell under the centre decides whether the result is offsite, so blending neither spreads
  // data into offsite areas nor eats into the data's border.
  if (under_r < 0 || under_r >= s.rows || under_c < 0 || under_c >= s.columns) return s.offsite;
  uint8_t under = s.at(static_cast<int32_t>(under_r), static_cast<int32_t>(under_c));
  if (under == s.offsite) return s.offsite;
  // A row position of 2.75 gives y = 2.25, so rows 2 and 3 weigh 0.75 and 0.25.
  auto r0 = static_cast<int64_t>(std::floor(y));
  auto c0 = static_cast<int64_t>(std::floor(x));
  double fy = y - static_cast<double>(r0);
  double fx = x - static_cast<double>(c0);
  double sum = 0;
  double weight = 0;
  for (int dr = 0; dr < 2; ++dr) {
    for (int dc = 0; dc < 2; ++dc) {
      // At the raster's border the missing neighbour is replaced by the edge cell itself.
      int64_t r = std::clamp<int64_t>(r0 + dr, 0, s.rows - 1);
      int64_t c = std::clamp<int64_t>(c0 + dc, 0, s.columns - 1);
      uint8_t v = s.at(static_cast<int32_t>(r), static_cast<int32_t>(c));
      // Offsite neighbours add neither value nor weight, and dividing by the remaining weight
      // makes up for them: 100 at weight 0.75 beside an offsite cell still gives 75 / 0.75 = 100.
      if (v == s.offsite) continue;
      double w = (dr ? fy : 1 - fy) * (dc ? fx : 1 - fx);
      sum += w * v;
      weight += w;
    }
  }
  if (weight <= 0) return under;
  long long v = round_half_even(sum / weight);
  v = std::clamp<long long>(v, 0, 255);
  // A weighted value may land on the offsite value between two data values.
  return static_cast<uint8_t>(v) == s.offsite ? under : static_cast<uint8_t>(v);
}

// The factors arrive with eight decimals (0.33333333 for 3 m cells), so the
// quotient carries their rounding; no cell size is finer than a micrometre.
double to_micrometre(double size) { return std::round(size * 1e6) / 1e6; }

}  // namespace

Raster rescale(const Raster& source, double row_factor, double column_factor, Resampling method) {
  // The negated comparisons catch NaN as well as zero and negative factors; infinity needs its own
  // test.
  if (!(row_factor > 0) || !(column_factor > 0) || !std::isfinite(row_factor) ||
      !std::isfinite(column_factor))
    throw CommandError("scale factors must be positive");
  int32_t rows = side_after_scaling(source.rows, row_factor, "rows");
  int32_t columns = side_after_scaling(source.columns, column_factor, "columns");
  // A 1 m cell with factor 0.33333333 gives 3.00000003, which becomes 3.
  double h = to_micrometre(source.cell_height / row_factor);
  double w = to_micrometre(source.cell_width / column_factor);
  // The outer north-west corner stays in place, so the first centre shifts with the cell size. The
  // south and east edges may move, since the counts are rounded up.
  Raster r =
      make_raster(rows, columns, source.west_edge() + w / 2, source.north_edge() - h / 2, w, h);
  r.offsite = source.offsite;
  r.zone = source.zone;
  r.datum = source.datum;
  r.short_northings = source.short_northings;
  r.map_code = source.map_code;
  r.description = source.description;
  // Needed because make_raster used the default offsite value and sample_nearest leaves cells
  // beyond the source untouched.
  std::fill(r.cells.begin(), r.cells.end(), r.offsite);
  if (method == Resampling::nearest) {
    sample_nearest(source, r, false);
    return r;
  }
  double row_step = 1 / row_factor;
  double column_step = 1 / column_factor;
  for_row_blocks(rows, static_cast<size_t>(columns), [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
      // Centre of the target row in source rows: with factor 2, rows 0 and 1 fall at 0.25 and
      // 0.75.
      double rp = (i + 0.5) * row_step;
      for (int32_t j = 0; j < columns; ++j)
        r.at(i, j) = bilinear_at(source, rp, (j + 0.5) * column_step);
    }
  });
  return r;
}

// The step is the target cell height measured in source cells, so 10 m cells over 30 m ones
// advance by a third.
std::vector<int32_t> rows_under(const Raster& source, const Raster& target) {
  return nearest_map(target.rows, row_position(source, target.top_y),
                     target.cell_height / source.cell_height, source.rows);
}

std::vector<int32_t> columns_under(const Raster& source, const Raster& target) {
  return nearest_map(target.columns, column_position(source, target.left_x),
                     target.cell_width / source.cell_width, source.columns);
}

// Copies source cells into the target by nearest centre. With fill_only, just the target's offsite
// cells are written, and only with data; otherwise source offsite cells are written too, as the
// target's offsite value. Target cells outside the source keep what they held, so the caller must
// fill them beforehand.
void sample_nearest(const Raster& source, Raster& target, bool fill_only) {
  std::vector<int32_t> row_map = rows_under(source, target);
  std::vector<int32_t> column_map = columns_under(source, target);
  // Trims the columns that miss the source at either end, leaving the span j0 to j1.
  int32_t j0 = 0;
  while (j0 < target.columns && column_map[static_cast<size_t>(j0)] < 0) ++j0;
  int32_t j1 = target.columns - 1;
  while (j1 >= j0 && column_map[static_cast<size_t>(j1)] < 0) --j1;
  if (j1 < j0) return;
  // On a shared lattice the columns map one to one: copy runs of cells.
  bool one_to_one = true;
  // A map of -1, -1, 4, 5, 6 has j0 = 2 and passes, as each entry is one more than the last; the
  // shift below is then 4 - 2 = 2.
  for (int32_t j = j0; j <= j1 && one_to_one; ++j)
    one_to_one =
        column_map[static_cast<size_t>(j)] == column_map[static_cast<size_t>(j0)] + (j - j0);
  const uint8_t source_off = source.offsite;
  const uint8_t target_off = target.offsite;
  for_row_blocks(target.rows, static_cast<size_t>(j1 - j0 + 1), [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
      int32_t si = row_map[static_cast<size_t>(i)];
      if (si < 0) continue;
      const uint8_t* src = &source.cells[static_cast<size_t>(si) * source.columns];
      uint8_t* dst = &target.cells[static_cast<size_t>(i) * target.columns];
      if (one_to_one) {
        const ptrdiff_t shift = column_map[static_cast<size_t>(j0)] - j0;
        if (fill_only) {
          for (int32_t j = j0; j <= j1; ++j)
            if (dst[j] == target_off && src[j + shift] != source_off) dst[j] = src[j + shift];
        } else if (source_off == target_off) {
          // With equal offsite values even offsite cells can be copied unchanged, so the whole run
          // goes at once.
          std::copy(src + j0 + shift, src + j1 + 1 + shift, dst + j0);
        } else {
          // Differing offsite values must be translated cell by cell.
          for (int32_t j = j0; j <= j1; ++j)
            dst[j] = src[j + shift] == source_off ? target_off : src[j + shift];
        }
        continue;
      }
      // Columns that repeat or skip source cells are looked up one at a time.
      for (int32_t j = j0; j <= j1; ++j) {
        int32_t sj = column_map[static_cast<size_t>(j)];
        if (sj < 0) continue;
        uint8_t v = src[sj];
        if (fill_only) {
          if (dst[j] == target.offsite && v != source.offsite) dst[j] = v;
        } else {
          dst[j] = v == source.offsite ? target.offsite : v;
        }
      }
    }
  });
}

namespace {

// The cells of `base`'s lattice whose centres lie within `r`.
void lattice_cover(const Raster& base, const Raster& r, CellRange& rows, CellRange& columns) {
  rows = centres_within(row_position(base, r.north_edge()), row_position(base, r.south_edge()));
  columns =
      centres_within(column_position(base, r.west_edge()), column_position(base, r.east_edge()));
}

}  // namespace

// Puts the source on the base's lattice, covering the source's extent rather than the base's.
Raster align_to(const Raster& base, const Raster& source) {
  require_same_frame(base, source, "the file to align");
  CellRange rows, columns;
  lattice_cover(base, source, rows, columns);
  if (rows.count() == 0 || columns.count() == 0)
    throw CommandError("the file to align covers no cell centre of the base lattice");
  Raster r = derived_raster(base, rows, columns);
  // Sharing the source's offsite value lets sample_nearest copy whole runs when the columns map
  // one to one.
  r.offsite = source.offsite;
  r.map_code = source.map_code;
  r.description = source.description;
  std::fill(r.cells.begin(), r.cells.end(), r.offsite);
  sample_nearest(source, r, false);
  return r;
}

// Answers whether aligning would leave the cells unchanged. If so, it returns the header they
// would have on the base's lattice; nullopt means that align_to has to resample. Inputs in another
// frame, or covering no cell centre, throw as they do there.
std::optional<Raster> aligned_header(const Raster& base, const Raster& source) {
  require_same_frame(base, source, "the file to align");
  CellRange rows, columns;
  lattice_cover(base, source, rows, columns);
  if (rows.count() == 0 || columns.count() == 0)
    throw CommandError("the file to align covers no cell centre of the base lattice");
  // A different size already rules out reusing the cells, before any header or map is made.
  if (rows.count() != source.rows || columns.count() != source.columns) return std::nullopt;
  Raster r = derived_header(base, rows, columns);
  r.offsite = source.offsite;
  r.map_code = source.map_code;
  r.description = source.description;
  // Every cell centre over the source cell of the same place: align_to
  // would copy the cells as they are.
  std::vector<int32_t> row_map = rows_under(source, r);
  std::vector<int32_t> column_map = columns_under(source, r);
  for (size_t k = 0; k < row_map.size(); ++k)
    if (row_map[k] != static_cast<int32_t>(k)) return std::nullopt;
  for (size_t k = 0; k < column_map.size(); ++k)
    if (column_map[k] != static_cast<int32_t>(k)) return std::nullopt;
  return r;
}

// Lays the inputs on the lattice of the first one, over an extent that takes in them all.
Raster mosaic(const std::vector<const Raster*>& inputs, const Progress& progress) {
  if (inputs.empty()) throw CommandError("no files to mosaic");
  const Raster& base = *inputs.front();
  CellRange rows, columns;
  lattice_cover(base, base, rows, columns);
  for (size_t k = 1; k < inputs.size(); ++k) {
    require_same_frame(base, *inputs[k], "overlay " + std::to_string(k));
    CellRange r, c;
    lattice_cover(base, *inputs[k], r, c);
    // An overlay that covers no cell centre must not stretch the extent.
    if (r.count() == 0 || c.count() == 0) continue;
    rows = {std::min(rows.first, r.first), std::max(rows.last, r.last)};
    columns = {std::min(columns.first, c.first), std::max(columns.last, c.last)};
  }
  Raster out = derived_raster(base, rows, columns);
  for (size_t k = 0; k < inputs.size(); ++k) {
    // Order matters: where inputs overlap, the earlier one's data stays, and later ones show only
    // where the cells are still offsite.
    sample_nearest(*inputs[k], out, true);
    progress(static_cast<double>(k + 1) / static_cast<double>(inputs.size()));
  }
  return out;
}

}  // namespace vorn::host
