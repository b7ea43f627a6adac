#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/format.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/command.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

Raster stretch(const Raster& source, int black, int white) {
  if (black < 0 || black > 255 || white < 0 || white > 255)
    throw CommandError("black and white levels must lie in 0 to 255");
  std::array<bool, 256> present{};
  std::mutex merge;
  for_row_blocks(source.rows, static_cast<size_t>(source.columns), [&](int32_t first, int32_t end) {
    std::array<bool, 256> seen{};
    const uint8_t* p = source.cells.data();
    for (size_t k = static_cast<size_t>(first) * source.columns;
         k < static_cast<size_t>(end) * source.columns; ++k)
      seen[p[k]] = true;
    std::lock_guard<std::mutex> hold(merge);
    for (size_t v = 0; v < seen.size(); ++v) present[v] = present[v] || seen[v];
  });
  present[source.offsite] = false;
  int low = 0;
  while (low < 256 && !present[static_cast<size_t>(low)]) ++low;
  if (low == 256) return source;  // nothing but offsite cells
  int high = 255;
  while (!present[static_cast<size_t>(high)]) --high;
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    if (high == low) {
      table[static_cast<size_t>(v)] = static_cast<uint8_t>(black);
      continue;
    }
    double t = black + static_cast<double>(v - low) * (white - black) / (high - low);
    table[static_cast<size_t>(v)] =
        static_cast<uint8_t>(std::clamp<long long>(round_half_even(t), 0, 255));
  }
  table[source.offsite] = source.offsite;
  Raster r = same_header(source);
  const uint8_t* from = source.cells.data();
  const auto columns = static_cast<size_t>(r.columns);
  for_row_writes(r.cells, r.rows, columns, [&](int32_t first, int32_t end, uint8_t* to) {
    const uint8_t* in = from + static_cast<size_t>(first) * columns;
    for (size_t k = 0; k < static_cast<size_t>(end - first) * columns; ++k) to[k] = table[in[k]];
  });
  return r;
}

namespace {

// Fills the gaps of one line of cells read through `at(k)`, of length n.
template <typename At>
void fill_line(At at, int32_t n, uint8_t offsite, int max_gap) {
  int32_t k = 0;
  while (k < n && at(k) == offsite) ++k;  // leading gap: no data on its west/north
  while (k < n) {
    if (at(k) != offsite) {
      ++k;
      continue;
    }
    int32_t start = k;
    while (k < n && at(k) == offsite) ++k;
    if (k == n) break;  // trailing gap
    int32_t length = k - start;
    if (length > max_gap) continue;
    uint8_t before = at(start - 1);
    uint8_t after = at(k);
    for (int32_t m = 0; m < length; ++m) {
      // Distance to the end before is m + 1, to the end after is length - m.
      at(start + m) = m + 1 <= length - m ? before : after;
    }
  }
}

// The column pass in row order, so that the raster streams through memory:
// bands of columns on their own threads, each keeping per column the last
// data cell seen; a gap closed within `max_gap` rows is filled back.
void fill_columns(Raster& r, int max_gap) {
  const auto columns = static_cast<size_t>(r.columns);
  const size_t hw = thread_limit();
  const size_t width = std::max<size_t>(256, (columns + hw - 1) / hw);
  const size_t bands = (columns + width - 1) / width;
  // Held to the limit after about a megabyte of whole rows, not of the
  // band's slice of them: a fault maps the pages around the slice too, so
  // each thread brings in whole rows, and the limit's look at the resident
  // set must come that often to see them.
  const size_t rows_per_step = std::max<size_t>(1, (size_t{1} << 20) / columns);
  const uint8_t off = r.offsite;
  uint8_t* cells = r.cells.data();
  for_each_index(bands, [&](size_t band) {
    const size_t c0 = band * width;
    const size_t c1 = std::min(columns, c0 + width);
    std::vector<int32_t> last(c1 - c0, -1);  // row of the last data cell
    for (int32_t i = 0; i < r.rows; ++i) {
      uint8_t* row = cells + static_cast<size_t>(i) * columns;
      for (size_t j = c0; j < c1; ++j) {
        if (row[j] == off) continue;
        int32_t& before = last[j - c0];
        const int32_t length = before < 0 ? 0 : i - before - 1;
        if (length > 0 && length <= max_gap) {
          const uint8_t north = cells[static_cast<size_t>(before) * columns + j];
          for (int32_t m = 0; m < length; ++m)
            cells[static_cast<size_t>(before + 1 + m) * columns + j] =
                m + 1 <= length - m ? north : row[j];
        }
        before = i;
      }
      if (static_cast<size_t>(i + 1) % rows_per_step == 0) limit_resident(rows_per_step * width);
    }
  });
}

}  // namespace

Raster fill_gaps_in_place(Raster raster, int max_gap) {
  if (max_gap < 0) throw CommandError("the maximum gap must not be negative");
  // As fill_gaps's result: without the outline the cells were made from.
  raster.outline = OutlineRef();
  if (max_gap == 0) return raster;
  const auto columns = static_cast<size_t>(raster.columns);
  for_row_blocks(raster.rows, columns, [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
      uint8_t* row = raster.cells.data() + static_cast<size_t>(i) * columns;
      fill_line([row](int32_t k) -> uint8_t& { return row[k]; }, raster.columns, raster.offsite,
                max_gap);
    }
  });
  fill_columns(raster, max_gap);
  return raster;
}

Raster fill_gaps(const Raster& source, int max_gap) {
  if (max_gap < 0) throw CommandError("the maximum gap must not be negative");
  if (max_gap == 0) return source;
  // The copy and the row pass in one: each row is filled while in the cache.
  Raster r = same_header(source);
  r.outline = source.outline;
  const auto columns = static_cast<size_t>(r.columns);
  for_row_blocks(r.rows, columns, [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
      uint8_t* row = r.cells.data() + static_cast<size_t>(i) * columns;
      std::copy_n(source.cells.data() + static_cast<size_t>(i) * columns, columns, row);
      fill_line([row](int32_t k) -> uint8_t& { return row[k]; }, r.columns, r.offsite, max_gap);
    }
  });
  fill_columns(r, max_gap);
  return r;
}

Raster clip(const Raster& source, const Raster& clip_raster, int value, const MaskRows& mask_rows) {
  if (value < 0 || value > 255) throw CommandError("the clip value must lie in 0 to 255");
  require_same_frame(source, clip_raster, "the clip file");
  // Every cell is written once, from the source or offsite: no copy first.
  const ClipRows rows(source, clip_raster, value, mask_rows);
  Raster r = same_header(source);
  const uint8_t* in = source.cells.data();
  const auto columns = static_cast<size_t>(r.columns);
  for_row_writes(r.cells, r.rows, columns,
                 [&](int32_t first, int32_t end, uint8_t* out) { rows(in, first, end, out); });
  return r;
}

Raster clip_in_place(Raster raster, const Raster& clip_raster, int value,
                     const MaskRows& mask_rows) {
  if (value < 0 || value > 255) throw CommandError("the clip value must lie in 0 to 255");
  require_same_frame(raster, clip_raster, "the clip file");
  const ClipRows rows(raster, clip_raster, value, mask_rows);
  // As clip's result: without the outline the cells were made from.
  raster.outline = OutlineRef();
  uint8_t* cells = raster.cells.data();
  const auto columns = static_cast<size_t>(raster.columns);
  for_row_blocks(raster.rows, columns, [&](int32_t first, int32_t end) {
    rows(cells, first, end, cells + static_cast<size_t>(first) * columns);
  });
  return raster;
}

ClipRows::ClipRows(const Raster& source, const Raster& clip_raster, int value, MaskRows mask_rows)
    : row_map_(rows_under(clip_raster, source)),
      column_map_(columns_under(clip_raster, source)),
      columns_(source.columns),
      mask_rows_count_(clip_raster.rows),
      mask_columns_(static_cast<size_t>(clip_raster.columns)),
      mask_cells_(mask_rows ? nullptr : clip_raster.cells.data()),
      mask_rows_(std::move(mask_rows)),
      value_(static_cast<uint8_t>(value)),
      offsite_(source.offsite),
      // An offsite clip cell never matches, even when the offsite value is
      // the clip value.
      matchable_(clip_raster.offsite != static_cast<uint8_t>(value)) {
  if (value < 0 || value > 255) throw CommandError("the clip value must lie in 0 to 255");
  require_same_frame(source, clip_raster, "the clip file");
  // The source columns with a clip column under them, j0..j1; on a shared
  // lattice those clip columns are one run, j + shift.
  j0_ = 0;
  j1_ = source.columns - 1;
  while (j0_ < source.columns && column_map_[static_cast<size_t>(j0_)] < 0) ++j0_;
  while (j1_ >= j0_ && column_map_[static_cast<size_t>(j1_)] < 0) --j1_;
  one_to_one_ = j0_ <= j1_;
  for (int32_t j = j0_; j <= j1_ && one_to_one_; ++j)
    one_to_one_ =
        column_map_[static_cast<size_t>(j)] == column_map_[static_cast<size_t>(j0_)] + j - j0_;
  shift_ = j0_ <= j1_ ? column_map_[static_cast<size_t>(j0_)] - j0_ : 0;
}

namespace {

// A clip paints at most about this many bytes of mask rows at once (one
// mask row more when a single row is larger).
constexpr size_t kPaintedMaskBytes = size_t{1} << 20;

// out[j] = m[j] == v ? in[j] : off for j < n, and the same in place, written
// so that the compiler makes them vector code.
void select_where(uint8_t* __restrict out, const uint8_t* __restrict in,
                  const uint8_t* __restrict m, size_t n, uint8_t v, uint8_t off) {
  for (size_t j = 0; j < n; ++j) out[j] = m[j] == v ? in[j] : off;
}

void keep_where(uint8_t* __restrict cells, const uint8_t* __restrict m, size_t n, uint8_t v,
                uint8_t off) {
  for (size_t j = 0; j < n; ++j) cells[j] = m[j] == v ? cells[j] : off;
}

}  // namespace

void ClipRows::operator()(const uint8_t* in_cells, int32_t first, int32_t end,
                          uint8_t* out_rows) const {
  const auto columns = static_cast<size_t>(columns_);
  const uint8_t v = value_;
  const uint8_t off = offsite_;
  const int32_t j0 = j0_, j1 = j1_;
  auto clip_rows = [&](int32_t from, int32_t to, const uint8_t* painted, int32_t painted_first) {
    for (int32_t i = from; i < to; ++i) {
      uint8_t* out = out_rows + static_cast<size_t>(i - first) * columns;
      const uint8_t* in = in_cells + static_cast<size_t>(i) * columns;
      int32_t ci = row_map_[static_cast<size_t>(i)];
      if (!matchable_ || ci < 0 || j1 < j0) {
        std::fill(out, out + columns, off);
        continue;
      }
      const uint8_t* mask = mask_rows_
                                ? painted + static_cast<size_t>(ci - painted_first) * mask_columns_
                                : mask_cells_ + static_cast<size_t>(ci) * mask_columns_;
      std::fill(out, out + j0, off);
      if (one_to_one_) {
        const auto n = static_cast<size_t>(int64_t{j1} - j0 + 1);
        if (out == in)
          keep_where(out + j0, mask + shift_ + j0, n, v, off);
        else
          select_where(out + j0, in + j0, mask + shift_ + j0, n, v, off);
      } else {
        for (int32_t j = j0; j <= j1; ++j)
          out[j] = mask[column_map_[static_cast<size_t>(j)]] == v ? in[j] : off;
      }
      std::fill(out + j1 + 1, out + columns, off);
    }
  };
  if (!mask_rows_ || !matchable_ || j1 < j0) {
    clip_rows(first, end, nullptr, 0);
    return;
  }
  // Painted mask rows, those under a piece of these rows at a time: a mask
  // far wider than the source (the whole area's under one sheet) would
  // otherwise take several times the band's own size in heap on every
  // thread at once, which the memory limit cannot give back.
  std::vector<uint8_t> painted;
  for (int32_t at = first; at < end;) {
    int32_t low = mask_rows_count_, high = -1, stop = at;
    for (; stop < end; ++stop) {
      const int32_t ci = row_map_[static_cast<size_t>(stop)];
      if (ci < 0) continue;
      const int32_t l = std::min(low, ci), h = std::max(high, ci);
      if (high >= low && static_cast<size_t>(h - l + 1) * mask_columns_ > kPaintedMaskBytes) break;
      low = l;
      high = h;
    }
    if (low <= high) {
      painted.resize(static_cast<size_t>(high - low + 1) * mask_columns_);
      const HeldMemory held(painted.size());
      mask_rows_(low, high + 1, painted.data());
      clip_rows(at, stop, painted.data(), low);
    } else {
      clip_rows(at, stop, nullptr, 0);
    }
    at = stop;
  }
}

}  // namespace vorn::host
