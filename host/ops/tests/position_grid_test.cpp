// Interpolated positions against the transformation of every centre.
#include "host/ops/position_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::host {
namespace {

// One transform to try, with what the grid must make of it: exact_expected is compared with
// grid.exact(), failures with the number of cells whose ok flag is zero over all 150 x 333
// centres.
struct Case {
  const char* name;
  PointTransform transform;
  bool exact_expected;
  size_t failures;  // centres that do not transform
};

// Builds a batch transform from two functions of one point. It works in place, so callers lose
// their input coordinates. With no fails function every point counts as good; a point that fails
// still has its coordinates overwritten, and only its ok flag tells.
PointTransform pointwise(double (*fx)(double, double), double (*fy)(double, double),
                         bool (*fails)(double, double) = nullptr) {
  return [fx, fy, fails](size_t n, double* x, double* y, int* ok) {
    for (size_t k = 0; k < n; ++k) {
      ok[k] = fails == nullptr || !fails(x[k], y[k]);
      // Both results are taken before either is stored, because fy needs the old x as well.
      const double px = fx(x[k], y[k]);
      const double py = fy(x[k], y[k]);
      x[k] = px;
      y[k] = py;
    }
  };
}

TEST(PositionGrid, RowsMatchTheTransformOfEveryCentreWithinTheTolerance) {
  const double tolerance = 1e-5;
  const Case cases[] = {
      {"turn and scale",
       pointwise([](double x, double y) { return 0.999 * x + 0.02 * y + 7.3; },
                 [](double x, double y) { return -0.02 * x + 0.999 * y - 3.1; }),
       false, 0},
      {"gently curved",
       pointwise([](double x, double y) { return x + 1e-7 * (x * x + y * y); },
                 [](double x, double y) { return y - 2e-7 * x * y; }),
       false, 0},
      // Bends too much for any step: every centre is transformed.
      {"strongly curved",
       pointwise([](double x, double) { return x + 0.3 * std::sin(x / 3); },
                 [](double, double y) { return y + 0.3 * std::cos(y / 3); }),
       true, 0},
      // A grid point that does not transform: no grid, and row() says where.
      {"hole in the transform",
       pointwise([](double x, double) { return x; }, [](double, double y) { return y; },
                 [](double x, double y) { return x == 64 && y == -64; }),
       true, 1},
  };
  const int32_t rows = 150;
  const int32_t columns = 333;
  // Centres lie one unit apart with y falling as rows go down, so row 64, column 64 is (64, -64),
  // the single point the last case refuses.
  auto cx = [](int32_t j) { return static_cast<double>(j); };
  auto cy = [](int32_t i) { return -static_cast<double>(i); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PositionGrid grid(rows, columns, cx, cy, c.transform, tolerance);
    EXPECT_EQ(grid.exact(), c.exact_expected);
    std::vector<double> x, y, ex, ey;
    std::vector<int> ok, eok;
    double worst = 0;
    size_t failed = 0;
    for (int32_t i = 0; i < rows; ++i) {
      grid.row(i, x, y, ok, c.transform);
      ASSERT_EQ(x.size(), static_cast<size_t>(columns));
      ex.resize(columns);
      ey.resize(columns);
      eok.resize(columns);
      // The reference arrays start as the plain centres, since the transform replaces them with
      // the expected positions.
      for (int32_t j = 0; j < columns; ++j) {
        ex[j] = cx(j);
        ey[j] = cy(i);
      }
      c.transform(ex.size(), ex.data(), ey.data(), eok.data());
      for (int32_t j = 0; j < columns; ++j) {
        failed += !ok[j];
        // The flags are compared as integers, so success must be 1 here, as pointwise writes it,
        // and not just nonzero.
        EXPECT_EQ(ok[j], eok[j]);
        // The larger of the x and y errors counts, not the distance. A cell that fails is judged
        // by its flag alone.
        if (ok[j]) worst = std::max({worst, std::fabs(x[j] - ex[j]), std::fabs(y[j] - ey[j])});
      }
    }
    EXPECT_LE(worst, tolerance);
    EXPECT_EQ(failed, c.failures);
  }
}

// The bounds from the nodes hold every position row() gives over the cells
// asked for, at the edges of the target and of its grid squares too; a grid
// that transforms every centre gives none.
TEST(PositionGrid, BoundsHoldEveryPositionOfTheCellsAskedFor) {
  const PointTransform curved =
      pointwise([](double x, double y) { return 0.999 * x + 0.02 * y + 1e-7 * (x * x + y * y); },
                [](double x, double y) { return -0.02 * x + 0.999 * y - 2e-7 * x * y; });
  // Rows and columns count from zero and both ends are included; they may reach outside the
  // target.
  struct Block {
    const char* what;
    int32_t first_row, last_row, first_column, last_column;
  };
  // 150 x 333 cells: grid squares of 64, the last ones shorter.
  const Block blocks[] = {
      {"one cell", 70, 70, 100, 100},
      {"inside one square", 65, 100, 130, 190},
      {"across squares", 10, 140, 30, 300},
      {"on node rows and columns", 64, 128, 64, 256},
      {"the last row and column", 149, 149, 332, 332},
      {"the whole target", 0, 149, 0, 332},
      {"beyond the target", -20, 400, -9, 999},
  };
  auto cx = [](int32_t j) { return static_cast<double>(j); };
  auto cy = [](int32_t i) { return -static_cast<double>(i); };
  const PositionGrid grid(150, 333, cx, cy, curved, 1e-5);
  // The checks below need a grid that interpolates, as an exact one gives no bounds.
  ASSERT_FALSE(grid.exact());
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.what);
    double x_low, x_high, y_low, y_high;
    ASSERT_TRUE(grid.bounds(b.first_row, b.last_row, b.first_column, b.last_column, x_low, x_high,
                            y_low, y_high));
    std::vector<double> x, y;
    std::vector<int> ok;
    size_t outside = 0;
    // Only cells of the target have positions to compare, so -20 to 400 becomes rows 0 to 149.
    for (int32_t i = std::max(b.first_row, 0); i <= std::min(b.last_row, 149); ++i) {
      // The column range excludes its end, hence the + 1: the block "one cell" asks for 100 to
      // 101. Entry k of the result is then column first + k.
      grid.row(i, std::max(b.first_column, 0), std::min(b.last_column, 332) + 1, x, y, ok, curved);
      // A position lying on a bound is inside, and no tolerance is granted. A cell adds at most
      // one, even when both its coordinates are out.
      for (size_t k = 0; k < x.size(); ++k)
        outside += x[k] < x_low || x[k] > x_high || y[k] < y_low || y[k] > y_high;
    }
    EXPECT_EQ(outside, 0u);
    // And not much more: within a grid square of the positions.
    EXPECT_LT(x_high - x_low, (std::min(b.last_column, 332) - std::max(b.first_column, 0)) + 140);
  }
  const PositionGrid exact(150, 333, cx, cy,
                           pointwise([](double x, double) { return x + 0.3 * std::sin(x / 3); },
                                     [](double, double y) { return y + 0.3 * std::cos(y / 3); }),
                           1e-5);
  ASSERT_TRUE(exact.exact());
  double a, b, c, d;
  // The four outputs are never read, as only the refusal matters.
  EXPECT_FALSE(exact.bounds(0, 10, 0, 10, a, b, c, d));
}

}  // namespace
}  // namespace vorn::host
