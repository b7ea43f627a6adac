#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/ops/buffer_direction.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/command.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

using namespace buffer_direction;
// Target rows settled in one pass; their nearest distances are kept meanwhile.
constexpr int32_t kRowsPerPass = 64;

struct Offset {
  int32_t di;
  int32_t dj;
  int32_t d2;
};

std::vector<Offset> disk(int radius, int direction) {
  std::vector<Offset> offsets;
  for (int32_t di = -radius; di <= radius; ++di) {
    for (int32_t dj = -radius; dj <= radius; ++dj) {
      int32_t d2 = di * di + dj * dj;
      if (d2 == 0 || d2 > radius * radius) continue;
      if (di < 0 && !(direction & kNorth)) continue;
      if (di > 0 && !(direction & kSouth)) continue;
      if (dj > 0 && !(direction & kEast)) continue;
      if (dj < 0 && !(direction & kWest)) continue;
      offsets.push_back({di, dj, d2});
    }
  }
  return offsets;
}

// Settles target rows [band_first, band_end) from the data cells within
// `radius` rows of them, each band taking them in the same order as one pass
// over the whole raster would, so a tie between equally near data cells goes
// the same way however the rows are split. `Distance` holds squared
// distances up to radius^2 and one more as "none yet".
template <typename Distance>
void settle_band(const Raster& source, const std::vector<Offset>& offsets,
                 const std::vector<size_t>& row_start, int radius, int32_t band_first,
                 int32_t band_end, uint8_t* out) {
  const uint8_t off = source.offsite;
  const uint8_t* cells = source.cells.data();
  const auto columns = static_cast<size_t>(source.columns);
  // Megabytes per thread on a wide raster: counted against the limit.
  const HeldMemory held(static_cast<size_t>(kRowsPerPass) * columns * sizeof(Distance));
  std::vector<Distance> best;
  for (int32_t first = band_first; first < band_end; first += kRowsPerPass) {
    const int32_t end = std::min(band_end, first + kRowsPerPass);
    best.assign(static_cast<size_t>(end - first) * columns, std::numeric_limits<Distance>::max());
    const int32_t from = std::max(0, first - radius);
    const int32_t to = std::min(source.rows, end + radius);
    for (int32_t i = from; i < to; ++i) {
      const uint8_t* row = cells + static_cast<size_t>(i) * columns;
      const uint8_t* above = i > 0 ? row - columns : nullptr;
      const uint8_t* below = i + 1 < source.rows ? row + columns : nullptr;
      // The offsets reaching rows [first, end), in their usual order.
      const int32_t di_lo = std::max(-radius, first - i);
      const int32_t di_hi = std::min(radius, end - 1 - i);
      if (di_lo > di_hi) continue;
      const size_t o_begin = row_start[static_cast<size_t>(int64_t{di_lo} + radius)];
      const size_t o_end = row_start[static_cast<size_t>(int64_t{di_hi} + radius + 1)];
      for (size_t j = 0; j < columns; ++j) {
        const uint8_t v = row[j];
        if (v == off) continue;
        // Only cells next to a gap can be the nearest data cell of a gap cell.
        const bool edge = (above != nullptr && above[j] == off) ||
                          (below != nullptr && below[j] == off) || (j > 0 && row[j - 1] == off) ||
                          (j + 1 < columns && row[j + 1] == off);
        if (!edge) continue;
        for (size_t n = o_begin; n < o_end; ++n) {
          const Offset& o = offsets[n];
          const int32_t ti = i + o.di;
          const int64_t tj = static_cast<int64_t>(j) + o.dj;
          if (tj < 0 || tj >= source.columns) continue;
          const size_t at = static_cast<size_t>(ti) * columns + static_cast<size_t>(tj);
          if (cells[at] != off) continue;
          const size_t k = static_cast<size_t>(ti - first) * columns + static_cast<size_t>(tj);
          if (static_cast<Distance>(o.d2) < best[k]) {
            best[k] = static_cast<Distance>(o.d2);
            out[at] = v;
          }
        }
      }
    }
  }
}

}  // namespace

Raster buffer(const Raster& source, int radius, int direction, const Progress& progress) {
  if (radius < 0 || radius > 1000) throw CommandError("the radius must lie in 0 to 1000 cells");
  if (direction < 1 || direction > 15) throw CommandError("the direction must lie in 1 to 15");
  Raster r = source;
  if (radius == 0) return r;
  const std::vector<Offset> offsets = disk(radius, direction);
  // row_start[d + radius]: the first offset with di >= d (offsets run by di).
  std::vector<size_t> row_start(static_cast<size_t>(2 * radius + 2), offsets.size());
  for (size_t n = offsets.size(); n-- > 0;)
    row_start[static_cast<size_t>(offsets[n].di + radius)] = n;
  for (size_t d = row_start.size() - 1; d-- > 0;)
    row_start[d] = std::min(row_start[d], row_start[d + 1]);
  uint8_t* out = r.cells.data();
  // Half the scratch where every squared distance fits in 16 bits.
  const bool narrow = radius * radius < std::numeric_limits<uint16_t>::max();
  for_row_blocks(
      source.rows, static_cast<size_t>(source.columns),
      [&](int32_t band_first, int32_t band_end) {
        if (narrow)
          settle_band<uint16_t>(source, offsets, row_start, radius, band_first, band_end, out);
        else
          settle_band<int32_t>(source, offsets, row_start, radius, band_first, band_end, out);
      },
      progress);
  return r;
}

}  // namespace vorn::host
