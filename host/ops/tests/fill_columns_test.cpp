// FILL on a raster large enough for threads and a scratch file, against a
// plain reference: each row, then each column, filled on its own.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/ops/raster_ops.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// Gaps of one line of n cells at `line[k * stride]`, as FILL defines them.
void reference_line(uint8_t* line, size_t stride, int32_t n, uint8_t off, int max_gap) {
  auto at = [&](int32_t k) -> uint8_t& { return line[static_cast<size_t>(k) * stride]; };
  int32_t last = -1;
  for (int32_t k = 0; k < n; ++k) {
    if (at(k) == off) continue;
    const int32_t length = last < 0 ? 0 : k - last - 1;
    if (length > 0 && length <= max_gap)
      for (int32_t m = 0; m < length; ++m)
        at(last + 1 + m) = m + 1 <= length - m ? at(last) : at(k);
    last = k;
  }
}

std::vector<uint8_t> reference_fill(const Raster& source, int max_gap) {
  std::vector<uint8_t> cells = source.cells.to_vector();
  const auto columns = static_cast<size_t>(source.columns);
  for (int32_t i = 0; i < source.rows; ++i)
    reference_line(&cells[static_cast<size_t>(i) * columns], 1, source.columns, source.offsite,
                   max_gap);
  for (size_t j = 0; j < columns; ++j)
    reference_line(&cells[j], columns, source.rows, source.offsite, max_gap);
  return cells;
}

TEST(FillColumns, LargeRasterMatchesTheLineByLineReference) {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  Raster r = make_raster(1300, 1100, 500000.5, 5000000.5, 1, 1);
  std::mt19937 gen(7);
  // Data with holes of every size: single cells, short runs, long ones.
  for (int32_t i = 0; i < r.rows; ++i)
    for (int32_t j = 0; j < r.columns; ++j) {
      const bool hole = gen() % 5 == 0 || (i / 7) % 9 == 0 || (j / 11) % 13 == 0;
      r.at(i, j) = hole ? 255 : static_cast<uint8_t>(gen() % 250);
    }
  for (int gap : {1, 3, 8, 40}) {
    SCOPED_TRACE(gap);
    Raster filled = fill_gaps(r, gap);
    EXPECT_TRUE(filled.cells == reference_fill(r, gap));
  }
}

}  // namespace
}  // namespace vorn::host
