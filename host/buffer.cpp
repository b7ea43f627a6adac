/*
 * Grows the data cells of a raster into the surrounding offsite cells, giving each reached gap
 * cell the value of the nearest edge cell that reaches it. The disk of offsets is built once, then
 * stamped on each data cell that borders a gap, while a per-cell record of the smallest squared
 * distance decides which value stays.
 */
#include <cstdint>
#include <limits>
#include <vector>

#include "host/command.hpp"
#include "host/raster_ops.hpp"

namespace vorn::host {

namespace {

constexpr int kNorth = 1;
constexpr int kEast = 2;
constexpr int kSouth = 4;
constexpr int kWest = 8;

struct Offset {
  int32_t di;
  int32_t dj;
  int32_t d2;
};

// Squared distances avoid roots: with radius 2, (1,1) has 2 and stays, (1,2) has 5 and drops. A
// diagonal offset needs both its direction bits, so direction 3 gives the north-east quarter with
// its axes.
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

}  // namespace

Raster buffer(const Raster& source, int radius, int direction) {
  if (radius < 0 || radius > 1000) throw CommandError("the radius must lie in 0 to 1000 cells");
  if (direction < 1 || direction > 15) throw CommandError("the direction must lie in 1 to 15");
  Raster r = source;
  if (radius == 0) return r;
  const std::vector<Offset> offsets = disk(radius, direction);
  const uint8_t off = source.offsite;
  std::vector<int32_t> best(source.cell_count(), std::numeric_limits<int32_t>::max());
  auto data = [&](int32_t i, int32_t j) { return source.at(i, j) != off; };
  for (int32_t i = 0; i < source.rows; ++i) {
    for (int32_t j = 0; j < source.columns; ++j) {
      if (!data(i, j)) continue;
      // Only cells next to a gap can be the nearest data cell of a gap cell.
      bool edge = (i > 0 && !data(i - 1, j)) || (i + 1 < source.rows && !data(i + 1, j)) ||
                  (j > 0 && !data(i, j - 1)) || (j + 1 < source.columns && !data(i, j + 1));
      if (!edge) continue;
      uint8_t v = source.at(i, j);
      for (const Offset& o : offsets) {
        int32_t ti = i + o.di;
        int32_t tj = j + o.dj;
        if (ti < 0 || tj < 0 || ti >= source.rows || tj >= source.columns) continue;
        // Tests the source, not the result, so painted cells never spread further.
        if (data(ti, tj)) continue;
        size_t k = static_cast<size_t>(ti) * source.columns + static_cast<size_t>(tj);
        // Strictly less: on equal distance the source cell met first in row order wins.
        if (o.d2 < best[k]) {
          best[k] = o.d2;
          r.cells[k] = v;
        }
      }
    }
  }
  return r;
}

}  // namespace vorn::host
