// buffer on a raster large enough to be split into bands of rows (across
// threads and in passes), against a direct search for each gap cell's
// nearest data cell: the split must not change which data cell wins a tie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/ops/raster_ops.hpp"

namespace vorn::host {
namespace {

constexpr uint8_t kOff = 255;

// Blobs of data with values that differ between neighbours, so a tie broken
// the wrong way shows in the cells.
Raster blobs(int32_t rows, int32_t columns) {
  Raster r = make_raster(rows, columns, 1, rows * 2 - 1, 2, 2);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      if ((next() >> 16) % 100 < 3 || ((i / 37 + j / 53) % 5 == 0 && (i + j) % 7 != 0))
        r.at(i, j) = static_cast<uint8_t>((i * 7 + j * 13) % 250);
  return r;
}

// Each gap cell takes the nearest data cell within the radius in the allowed
// directions; among equally near ones the first in row order.
Raster direct(const Raster& s, int radius, int direction) {
  Raster r = s;
  for (int32_t i = 0; i < s.rows; ++i) {
    for (int32_t j = 0; j < s.columns; ++j) {
      if (s.at(i, j) != kOff) continue;
      int best = std::numeric_limits<int>::max();
      uint8_t value = kOff;
      for (int32_t si = std::max(0, i - radius); si <= std::min(s.rows - 1, i + radius); ++si) {
        for (int32_t sj = std::max(0, j - radius); sj <= std::min(s.columns - 1, j + radius);
             ++sj) {
          if (s.at(si, sj) == kOff) continue;
          const int di = i - si;  // direction the data grows in
          const int dj = j - sj;
          if ((di < 0 && !(direction & 1)) || (di > 0 && !(direction & 4)) ||
              (dj > 0 && !(direction & 2)) || (dj < 0 && !(direction & 8)))
            continue;
          const int d2 = di * di + dj * dj;
          if (d2 > radius * radius || d2 >= best) continue;
          best = d2;
          value = s.at(si, sj);
        }
      }
      r.at(i, j) = value;
    }
  }
  return r;
}

TEST(BufferSplit, BandsOfRowsGiveTheCellsOfADirectSearch) {
  const Raster source = blobs(1300, 900);
  const struct {
    int radius;
    int direction;
  } cases[] = {{3, 15}, {4, 5}, {2, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius * 100 + c.direction);
    const Raster got = buffer(source, c.radius, c.direction);
    const Raster want = direct(source, c.radius, c.direction);
    size_t wrong = 0;
    for (size_t k = 0; k < want.cells.size(); ++k) wrong += got.cells[k] != want.cells[k];
    EXPECT_EQ(wrong, 0u);
  }
}

// Radii whose squared distances fit in 16 bits and those that do not: the
// search keeps narrower distances for the first, the same cells either way.
TEST(BufferSplit, RadiiAroundTheSixteenBitBoundGiveTheCellsOfADirectSearch) {
  const Raster source = blobs(70, 60);
  for (int radius : {254, 255, 256, 300}) {
    SCOPED_TRACE(radius);
    const Raster got = buffer(source, radius, 15);
    const Raster want = direct(source, radius, 15);
    size_t wrong = 0;
    for (size_t k = 0; k < want.cells.size(); ++k) wrong += got.cells[k] != want.cells[k];
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
}  // namespace vorn::host
