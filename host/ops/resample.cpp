#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/format.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/command.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"
#include "platform/errors.hpp"

namespace vorn::host {

namespace {

// For each target cell along an axis, the source cell under its centre (-1
// when outside the source).
std::vector<int32_t> nearest_map(int32_t count, double first_position, double step,
                                 int32_t source_count) {
  std::vector<int32_t> map(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    int64_t s = cell_at(first_position + k * step);
    map[static_cast<size_t>(k)] = s >= 0 && s < source_count ? static_cast<int32_t>(s) : -1;
  }
  return map;
}

int32_t side_after_scaling(int32_t count, double factor, const char* what) {
  double n = std::ceil(count * factor - 1e-9);
  if (n > kMaxRasterSide)
    throw CommandError(std::string("the result would have ") + fixed(n, 1, 0) + " " + what +
                       ", more than the 32767 allowed");
  return std::max<int32_t>(1, static_cast<int32_t>(n));
}

uint8_t bilinear_at(const Raster& s, double row_pos, double col_pos) {
  // Positions of the target centre in source centre units.
  double y = row_pos - 0.5;
  double x = col_pos - 0.5;
  int64_t under_r = cell_at(row_pos);
  int64_t under_c = cell_at(col_pos);
  if (under_r < 0 || under_r >= s.rows || under_c < 0 || under_c >= s.columns) return s.offsite;
  uint8_t under = s.at(static_cast<int32_t>(under_r), static_cast<int32_t>(under_c));
  if (under == s.offsite) return s.offsite;
  auto r0 = static_cast<int64_t>(std::floor(y));
  auto c0 = static_cast<int64_t>(std::floor(x));
  double fy = y - static_cast<double>(r0);
  double fx = x - static_cast<double>(c0);
  double sum = 0;
  double weight = 0;
  for (int dr = 0; dr < 2; ++dr) {
    for (int dc = 0; dc < 2; ++dc) {
      int64_t r = std::clamp<int64_t>(r0 + dr, 0, s.rows - 1);
      int64_t c = std::clamp<int64_t>(c0 + dc, 0, s.columns - 1);
      uint8_t v = s.at(static_cast<int32_t>(r), static_cast<int32_t>(c));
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

Raster rescale_header(const Raster& source, double row_factor, double column_factor) {
  if (!(row_factor > 0) || !(column_factor > 0) || !std::isfinite(row_factor) ||
      !std::isfinite(column_factor))
    throw CommandError("scale factors must be positive");
  int32_t rows = side_after_scaling(source.rows, row_factor, "rows");
  int32_t columns = side_after_scaling(source.columns, column_factor, "columns");
  double h = to_micrometre(source.cell_height / row_factor);
  double w = to_micrometre(source.cell_width / column_factor);
  Raster r = make_raster_header(rows, columns, source.west_edge() + w / 2,
                                source.north_edge() - h / 2, w, h);
  r.offsite = source.offsite;
  r.zone = source.zone;
  r.datum = source.datum;
  r.short_northings = source.short_northings;
  r.map_code = source.map_code;
  r.description = source.description;
  return r;
}

Raster rescale(const Raster& source, double row_factor, double column_factor, Resampling method) {
  Raster r = rescale_header(source, row_factor, column_factor);
  const int32_t rows = r.rows;
  const int32_t columns = r.columns;
  if (method == Resampling::nearest) {
    sample_nearest_whole(source, r);
    return r;
  }
  r.cells.assign(r.cell_count(), r.offsite);
  double row_step = 1 / row_factor;
  double column_step = 1 / column_factor;
  for_row_blocks(rows, static_cast<size_t>(columns), [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
      double rp = (i + 0.5) * row_step;
      for (int32_t j = 0; j < columns; ++j)
        r.at(i, j) = bilinear_at(source, rp, (j + 0.5) * column_step);
    }
  });
  return r;
}

std::vector<int32_t> rows_under(const Raster& source, const Raster& target) {
  return nearest_map(target.rows, row_position(source, target.top_y),
                     target.cell_height / source.cell_height, source.rows);
}

std::vector<int32_t> columns_under(const Raster& source, const Raster& target) {
  return nearest_map(target.columns, column_position(source, target.left_x),
                     target.cell_width / source.cell_width, source.columns);
}

namespace {

// Where the cells of a target lattice fall on a source, nearest neighbour.
struct NearestMap {
  std::vector<int32_t> rows;     // source row under each target row, or -1
  std::vector<int32_t> columns;  // source column under each target column, or -1
  int32_t j0 = 0;                // the target columns with a source column under them
  int32_t j1 = -1;
  bool one_to_one = false;  // a shared lattice: columns j0..j1 are a run of the source's
  ptrdiff_t shift = 0;      // source column - target column when one to one
};

NearestMap nearest_map_of(const Raster& source, const Raster& target) {
  NearestMap m;
  m.rows = rows_under(source, target);
  m.columns = columns_under(source, target);
  while (m.j0 < target.columns && m.columns[static_cast<size_t>(m.j0)] < 0) ++m.j0;
  m.j1 = target.columns - 1;
  while (m.j1 >= m.j0 && m.columns[static_cast<size_t>(m.j1)] < 0) --m.j1;
  if (m.j1 < m.j0) return m;
  m.one_to_one = true;
  for (int32_t j = m.j0; j <= m.j1 && m.one_to_one; ++j)
    m.one_to_one =
        m.columns[static_cast<size_t>(j)] == m.columns[static_cast<size_t>(m.j0)] + (j - m.j0);
  m.shift = m.columns[static_cast<size_t>(m.j0)] - m.j0;
  return m;
}

// Target row i, `dst`, from the source cells under it; with `fill_only`
// only where it is offsite and the source cell is not.
void sample_row(const Raster& source, const NearestMap& m, int32_t i, uint8_t* dst,
                uint8_t target_off, bool fill_only) {
  const int32_t si = m.rows[static_cast<size_t>(i)];
  if (si < 0 || m.j1 < m.j0) return;
  const uint8_t* src = source.cells.data() + static_cast<size_t>(si) * source.columns;
  const uint8_t source_off = source.offsite;
  const int32_t j0 = m.j0;
  const int32_t j1 = m.j1;
  if (m.one_to_one) {
    const ptrdiff_t shift = m.shift;
    if (fill_only) {
      // Written as a select so that it runs on whole vectors of cells.
      for (int32_t j = j0; j <= j1; ++j) {
        const uint8_t d = dst[j];
        const uint8_t v = src[j + shift];
        dst[j] = d == target_off && v != source_off ? v : d;
      }
    } else if (source_off == target_off) {
      std::copy(src + j0 + shift, src + j1 + 1 + shift, dst + j0);
    } else {
      for (int32_t j = j0; j <= j1; ++j)
        dst[j] = src[j + shift] == source_off ? target_off : src[j + shift];
    }
    return;
  }
  for (int32_t j = j0; j <= j1; ++j) {
    const int32_t sj = m.columns[static_cast<size_t>(j)];
    if (sj < 0) continue;
    const uint8_t v = src[sj];
    if (fill_only) {
      if (dst[j] == target_off && v != source_off) dst[j] = v;
    } else {
      dst[j] = v == source_off ? target_off : v;
    }
  }
}

}  // namespace

void sample_nearest(const Raster& source, Raster& target, bool fill_only) {
  const NearestMap m = nearest_map_of(source, target);
  if (m.j1 < m.j0) return;
  uint8_t* cells = target.cells.data();
  const auto columns = static_cast<size_t>(target.columns);
  for_row_blocks(target.rows, static_cast<size_t>(m.j1 - m.j0 + 1),
                 [&](int32_t first, int32_t end) {
                   for (int32_t i = first; i < end; ++i)
                     sample_row(source, m, i, cells + static_cast<size_t>(i) * columns,
                                target.offsite, fill_only);
                 });
}

void sample_nearest_whole(const Raster& source, Raster& target) {
  const NearestMap m = nearest_map_of(source, target);
  const auto columns = static_cast<size_t>(target.columns);
  target.cells.resize_for_overwrite(target.cell_count());
  // Each row offsite, then the source cells over it: written once.
  for_row_writes(target.cells, target.rows, columns,
                 [&](int32_t first, int32_t end, uint8_t* rows) {
                   for (int32_t i = first; i < end; ++i) {
                     uint8_t* row = rows + static_cast<size_t>(i - first) * columns;
                     std::fill(row, row + columns, target.offsite);
                     sample_row(source, m, i, row, target.offsite, false);
                   }
                 });
}

Raster rescale_window(const Raster& source, const Raster& whole, Resampling method,
                      double row_factor, double column_factor, CellRange rows, CellRange columns) {
  Raster r = derived_header(whole, rows, columns);
  r.cells.assign(r.cell_count(), r.offsite);
  // The window's part on the whole result, in the whole result's indices:
  // every cell there is the one rescale() makes, the rest stays offsite.
  const int64_t i0 = std::max<int64_t>(rows.first, 0);
  const int64_t i1 = std::min<int64_t>(rows.last, whole.rows - 1);
  const int64_t c0 = std::max<int64_t>(columns.first, 0);
  const int64_t c1 = std::min<int64_t>(columns.last, whole.columns - 1);
  if (i1 < i0 || c1 < c0) return r;
  const auto width = static_cast<size_t>(r.columns);
  const auto skip = static_cast<size_t>(c0 - columns.first);
  const auto span = static_cast<size_t>(c1 - c0 + 1);
  auto window_row = [&](int64_t i) {
    return r.cells.data() + static_cast<size_t>(i - rows.first) * width + skip;
  };
  const auto count = static_cast<int32_t>(i1 - i0 + 1);
  if (method == Resampling::nearest) {
    NearestMap m = nearest_map_of(source, whole);
    m.j0 = std::max(m.j0, static_cast<int32_t>(c0));
    m.j1 = std::min(m.j1, static_cast<int32_t>(c1));
    for_row_blocks(count, span, [&](int32_t first, int32_t end) {
      // A row of the whole result, of which the window's columns are made.
      std::vector<uint8_t> row(static_cast<size_t>(whole.columns));
      for (int32_t k = first; k < end; ++k) {
        std::fill(row.begin() + c0, row.begin() + c1 + 1, whole.offsite);
        sample_row(source, m, static_cast<int32_t>(i0 + k), row.data(), whole.offsite, false);
        std::copy(row.begin() + c0, row.begin() + c1 + 1, window_row(i0 + k));
      }
    });
    return r;
  }
  const double row_step = 1 / row_factor;
  const double column_step = 1 / column_factor;
  for_row_blocks(count, span, [&](int32_t first, int32_t end) {
    for (int32_t k = first; k < end; ++k) {
      const int64_t i = i0 + k;
      const double rp = (static_cast<double>(i) + 0.5) * row_step;
      uint8_t* out = window_row(i);
      for (int64_t j = c0; j <= c1; ++j)
        out[j - c0] = bilinear_at(source, rp, (static_cast<double>(j) + 0.5) * column_step);
    }
  });
  return r;
}

namespace {

// The cells of `base`'s lattice whose centres lie within `r`.
void lattice_cover(const Raster& base, const Raster& r, CellRange& rows, CellRange& columns) {
  rows = centres_within(row_position(base, r.north_edge()), row_position(base, r.south_edge()));
  columns =
      centres_within(column_position(base, r.west_edge()), column_position(base, r.east_edge()));
}

}  // namespace

Raster align_header(const Raster& base, const Raster& source) {
  require_same_frame(base, source, "the file to align");
  CellRange rows, columns;
  lattice_cover(base, source, rows, columns);
  if (rows.count() == 0 || columns.count() == 0)
    throw CommandError("the file to align covers no cell centre of the base lattice");
  Raster r = derived_header(base, rows, columns);
  r.offsite = source.offsite;
  r.map_code = source.map_code;
  r.description = source.description;
  return r;
}

Raster align_to(const Raster& base, const Raster& source) {
  Raster r = align_header(base, source);
  sample_nearest_whole(source, r);
  return r;
}

std::optional<Raster> aligned_header(const Raster& base, const Raster& source) {
  require_same_frame(base, source, "the file to align");
  CellRange rows, columns;
  lattice_cover(base, source, rows, columns);
  if (rows.count() == 0 || columns.count() == 0)
    throw CommandError("the file to align covers no cell centre of the base lattice");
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

namespace {

// The mosaic's header: the base's lattice over the union of all inputs.
Raster mosaic_header(const std::vector<const Raster*>& inputs) {
  if (inputs.empty()) throw CommandError("no files to mosaic");
  const Raster& base = *inputs.front();
  CellRange rows, columns;
  lattice_cover(base, base, rows, columns);
  for (size_t k = 1; k < inputs.size(); ++k) {
    require_same_frame(base, *inputs[k], "overlay " + std::to_string(k));
    CellRange r, c;
    lattice_cover(base, *inputs[k], r, c);
    if (r.count() == 0 || c.count() == 0) continue;
    rows = {std::min(rows.first, r.first), std::max(rows.last, r.last)};
    columns = {std::min(columns.first, c.first), std::max(columns.last, c.last)};
  }
  return derived_header(base, rows, columns);
}

// Rows of a mosaic: each input's cells into the offsite cells of `out`'s
// rows, row by row through all inputs so that each result row is written
// while it is in the cache; with `prefill` each row is set offsite first.
class RowPaster {
 public:
  RowPaster(const std::vector<const Raster*>& inputs, const Raster& out)
      : inputs_(inputs), width_(static_cast<size_t>(out.columns)), off_(out.offsite) {
    maps_.reserve(inputs.size());
    for (const Raster* input : inputs) maps_.push_back(nearest_map_of(*input, out));
  }
  void operator()(int32_t first, int32_t end, uint8_t* rows, bool prefill) const {
    for (int32_t i = first; i < end; ++i) {
      uint8_t* row = rows + static_cast<size_t>(i - first) * width_;
      if (prefill) std::fill(row, row + width_, off_);
      for (size_t k = 0; k < inputs_.size(); ++k)
        sample_row(*inputs_[k], maps_[k], i, row, off_, true);
    }
  }

 private:
  const std::vector<const Raster*>& inputs_;
  std::vector<NearestMap> maps_;
  size_t width_;
  uint8_t off_;
};

void paste_rows(const std::vector<const Raster*>& inputs, Raster& out, bool prefill,
                const Progress& progress) {
  const RowPaster paste(inputs, out);
  const auto width = static_cast<size_t>(out.columns);
  // Set whole, a new result is made a band at a time and written once.
  if (prefill) {
    for_row_writes(
        out.cells, out.rows, width,
        [&](int32_t first, int32_t end, uint8_t* rows) { paste(first, end, rows, true); },
        progress);
    return;
  }
  uint8_t* cells = out.cells.data();
  for_row_blocks(
      out.rows, width,
      [&](int32_t first, int32_t end) {
        paste(first, end, cells + static_cast<size_t>(first) * width, false);
      },
      progress);
}

// A new mosaic of `inputs` into `out`, and with it into `then` the mosaic of
// that result with `overlays`, on the same lattice: each band made once and
// written to both. False when `then` could not be written (a full disk):
// `out` is made all the same.
bool paste_rows_twice(const std::vector<const Raster*>& inputs, Raster& out,
                      const std::vector<const Raster*>& overlays, Raster& then,
                      const Progress& progress) {
  const RowPaster paste(inputs, out);
  const RowPaster paste_then(overlays, then);
  const auto width = static_cast<size_t>(out.columns);
  std::atomic<bool> then_failed{false};
  for_row_writes(
      out.cells, out.rows, width,
      [&](int32_t first, int32_t end, uint8_t* rows) {
        paste(first, end, rows, true);
        if (then_failed.load(std::memory_order_relaxed)) return;
        const size_t count = static_cast<size_t>(end - first) * width;
        const HeldMemory held(count);
        std::vector<uint8_t> band(rows, rows + count);
        paste_then(first, end, band.data(), false);
        try {
          then.cells.write(static_cast<size_t>(first) * width, band.data(), count);
        } catch (const RuntimeError&) {
          then_failed = true;
        }
      },
      progress);
  return !then_failed;
}

}  // namespace

Raster mosaic(const std::vector<const Raster*>& inputs, const Progress& progress) {
  Raster out = mosaic_header(inputs);
  out.cells.resize_for_overwrite(out.cell_count());
  paste_rows(inputs, out, true, progress);
  return out;
}

std::optional<Raster> mosaic_header_on_base(const std::vector<const Raster*>& inputs) {
  Raster header = mosaic_header(inputs);
  const Raster& base = *inputs.front();
  if (header.rows != base.rows || header.columns != base.columns || header.offsite != base.offsite)
    return std::nullopt;
  // The base's cells must be the mosaic's before any overlay: each result
  // cell over the base cell of the same row and column.
  const NearestMap m = nearest_map_of(base, header);
  if (!m.one_to_one || m.shift != 0 || m.j0 != 0 || m.j1 != header.columns - 1) return std::nullopt;
  for (size_t k = 0; k < m.rows.size(); ++k)
    if (m.rows[k] != static_cast<int32_t>(k)) return std::nullopt;
  return header;
}

void mosaic_overlays_into(Raster& result, const std::vector<const Raster*>& overlays,
                          const Progress& progress) {
  paste_rows(overlays, result, false, progress);
}

namespace {

// True when every cell of `to` over `from`'s lattice lies on the cell of
// `from` `rows`, `columns` further north-west: `from`'s rows and columns are
// a block of `to`'s.
bool shifted_by(const Raster& from, const Raster& to, int32_t& rows, int32_t& columns) {
  const NearestMap m = nearest_map_of(from, to);
  if (!m.one_to_one || m.j1 - m.j0 + 1 != from.columns) return false;
  columns = m.j0;
  if (m.shift != -static_cast<ptrdiff_t>(m.j0)) return false;
  rows = -1;
  int32_t count = 0;
  for (size_t i = 0; i < m.rows.size(); ++i) {
    if (m.rows[i] < 0) continue;
    if (rows < 0) rows = static_cast<int32_t>(i);
    if (m.rows[i] != static_cast<int32_t>(i) - rows) return false;
    ++count;
  }
  return rows >= 0 && count == from.rows;
}

// True when `input` falls on `last` (a block of which `made` is, `rows`,
// `columns` in) cell for cell as it falls on `made`, and nowhere else.
bool same_cells_on(const Raster& input, const Raster& made, const Raster& last, int32_t rows,
                   int32_t columns) {
  const NearestMap a = nearest_map_of(input, made);
  const NearestMap b = nearest_map_of(input, last);
  for (size_t i = 0; i < b.rows.size(); ++i) {
    const auto k = static_cast<int64_t>(i) - rows;
    const int32_t want = k >= 0 && k < made.rows ? a.rows[static_cast<size_t>(k)] : -1;
    if (b.rows[i] != want) return false;
  }
  for (size_t j = 0; j < b.columns.size(); ++j) {
    const auto k = static_cast<int64_t>(j) - columns;
    const int32_t want = k >= 0 && k < made.columns ? a.columns[static_cast<size_t>(k)] : -1;
    if (b.columns[j] != want) return false;
  }
  return true;
}

}  // namespace

std::optional<Raster> mosaic_of_batches(const std::vector<std::vector<const Raster*>>& batches,
                                        const Progress& progress) {
  std::optional<Raster> unused;
  return mosaic_of_batches(batches, {}, unused, progress);
}

std::optional<Raster> mosaic_of_batches(const std::vector<std::vector<const Raster*>>& batches,
                                        const std::vector<const Raster*>& then,
                                        std::optional<Raster>& then_result,
                                        const Progress& progress) {
  then_result.reset();
  if (batches.size() < 2 || batches.front().empty()) return std::nullopt;
  // The header each batch makes, from the one before as its base.
  std::vector<Raster> made;
  try {
    made.push_back(mosaic_header(batches.front()));
    for (size_t k = 1; k < batches.size(); ++k) {
      std::vector<const Raster*> inputs{&made.back()};
      inputs.insert(inputs.end(), batches[k].begin(), batches[k].end());
      made.push_back(mosaic_header(inputs));
    }
  } catch (const CommandError&) {
    return std::nullopt;  // that batch fails on its own
  }
  // Each result sits in the next as a block of its cells, so that a cell of
  // the last lies on one cell of every result before it...
  const Raster& last = made.back();
  std::vector<int32_t> rows(made.size(), 0), columns(made.size(), 0);
  for (size_t k = made.size() - 1; k-- > 0;) {
    int32_t r = 0, c = 0;
    if (made[k].offsite != last.offsite || !shifted_by(made[k], made[k + 1], r, c))
      return std::nullopt;
    rows[k] = rows[k + 1] + r;
    columns[k] = columns[k + 1] + c;
  }
  // ...and each input falls on the last as it falls on its own batch's.
  std::vector<const Raster*> all;
  for (size_t k = 0; k < batches.size(); ++k) {
    for (const Raster* input : batches[k]) {
      if (!same_cells_on(*input, made[k], last, rows[k], columns[k])) return std::nullopt;
      all.push_back(input);
    }
  }
  // Then each cell is that of the first input whose cell is not offsite,
  // batch after batch: one mosaic of them all.
  Raster out = last;
  out.cells.resize_for_overwrite(out.cell_count());
  // The batch after, where it keeps the lattice, from the same bands.
  std::optional<Raster> next;
  if (!then.empty()) {
    std::vector<const Raster*> inputs{&last};
    inputs.insert(inputs.end(), then.begin(), then.end());
    try {
      next = mosaic_header_on_base(inputs);
    } catch (const CommandError&) {
      next.reset();  // that batch fails on its own
    }
  }
  // Made ahead, it must not fail this batch: without the room for it, the
  // batch after makes it itself, as it would have.
  if (next) {
    try {
      next->cells.resize_for_overwrite(next->cell_count());
    } catch (const RuntimeError&) {
      next.reset();
    } catch (const std::bad_alloc&) {
      next.reset();
    }
  }
  if (!next) {
    paste_rows(all, out, true, progress);
    return out;
  }
  if (paste_rows_twice(all, out, then, *next, progress)) then_result = std::move(next);
  return out;
}

}  // namespace vorn::host
