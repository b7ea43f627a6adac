// Rasterising a polygon too large for one thread: the bands of rows must
// give the cells an even-odd test of every cell centre gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/ops/polygon.hpp"

namespace vorn::host {
namespace {

// Even-odd over all rings: the number of edges crossing the row through p
// at or west of p is odd.
bool inside(const std::vector<Ring>& rings, double x, double y) {
  bool in = false;
  for (const Ring& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const MapPoint& a = ring[i];
      const MapPoint& b = ring[(i + 1) % ring.size()];
      if ((a.y > y) == (b.y > y)) continue;
      if (a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y) <= x) in = !in;
    }
  }
  return in;
}

TEST(PolygonBands, LargePolygonWithHoleMatchesACentreTest) {
  // A wobbly outer ring of about 2000 x 1500 m with a star-shaped hole, vertices
  // off the cell lattice.
  Ring outer;
  Ring hole;
  for (int k = 0; k < 24; ++k) {
    const double t = 2 * M_PI * k / 24;
    const double r = 1 + 0.2 * std::sin(5 * t);
    outer.push_back({900.37 + 1000 * r / 1.1 * std::cos(t), 650.21 + 760 * r / 1.1 * std::sin(t)});
    const double s = k % 2 == 0 ? 300 : 120;
    hole.push_back({900.13 + s * std::cos(t), 650.41 + s * std::sin(t)});
  }
  const std::vector<Ring> rings{outer, hole};
  Raster r = aligned_raster(bounds(rings), 1.0);
  ASSERT_GT(r.cell_count(), size_t{2} << 20);  // enough rows for several bands
  fill_rings(rings, 1, r);
  size_t wrong = 0;
  size_t in = 0;
  for (int32_t i = 0; i < r.rows; ++i) {
    for (int32_t j = 0; j < r.columns; ++j) {
      const bool want = inside(rings, r.left_x + j * r.cell_width, r.top_y - i * r.cell_height);
      in += want;
      wrong += want != (r.at(i, j) == 1);
    }
  }
  EXPECT_GT(in, r.cell_count() / 3);
  EXPECT_EQ(wrong, 0u);

  // Painting writes every cell: over cells of any value it gives the same.
  Raster painted = aligned_header(bounds(rings), 1.0);
  painted.cells.assign(painted.cell_count(), 7);
  paint_rings(rings, 1, painted);
  EXPECT_TRUE(painted.cells == r.cells.to_vector());
}

}  // namespace
}  // namespace vorn::host
