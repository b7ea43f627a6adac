// Rings too long for a DGT record are thinned at the smallest tolerance that
// makes them fit; rings that would need more than a metre are refused.
#include "host/ops/polygon_thin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "host/commands/import_shape.hpp"
#include "host/commands/raster_command.hpp"
#include "host/io/dgt_file.hpp"
#include "host/io/polygon_dgt.hpp"
#include "host/script/command.hpp"
#include "host/tests/boundary_fixtures.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// A wavy ring of `n` vertices about (500000, 4870000): radius 2 km with a
// ripple of `ripple` metres.
Ring wavy_ring(size_t n, double ripple) {
  Ring ring;
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double r = 2000 + ripple * std::sin(37 * a) + (i % 2 ? ripple / 3 : 0);
    ring.push_back(MapPoint{500000.37 + r * std::cos(a), 4870000.61 + r * std::sin(a)});
  }
  return ring;
}

test::Pts points_of(const Ring& ring) {
  test::Pts pts;
  for (const MapPoint& p : ring) pts.emplace_back(p.x, p.y);
  return pts;
}

TEST(PolygonThin, TheSmallestToleranceThatFitsKeepsEveryVertexWithinIt) {
  const struct {
    size_t vertices;
    double ripple;
  } cases[] = {{10000, 0.5}, {4095, 0.5}, {30000, 0.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertices);
    const Ring ring = wavy_ring(c.vertices, c.ripple);
    const auto thinned = thin_ring(ring, kMaxRingVertices, 1.0);
    ASSERT_TRUE(thinned.has_value());
    EXPECT_LE(thinned->ring.size(), kMaxRingVertices);
    EXPECT_GT(thinned->ring.size(), kMaxRingVertices * 9 / 10);
    EXPECT_GT(thinned->tolerance, 0);
    EXPECT_LE(thinned->tolerance, 1.0);
    const test::Pts kept = points_of(thinned->ring);
    double worst = 0;
    for (const MapPoint& p : ring)
      worst = std::max(worst, test::distance_to_edges(p.x, p.y, {kept}));
    EXPECT_LE(worst, thinned->tolerance + 1e-9);
    // A tolerance that small leaves the outline visibly the same.
    EXPECT_LT(thinned->tolerance, c.ripple);
  }
  const Ring short_ring = wavy_ring(100, 0.5);
  EXPECT_EQ(thin_ring(short_ring, kMaxRingVertices, 1.0)->ring.size(), 100u);
  EXPECT_EQ(thin_ring(short_ring, kMaxRingVertices, 1.0)->tolerance, 0);
}

TEST(PolygonThin, ATenThousandVertexShapefileRingReachesTheDgtFileThinned) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const Ring ring = wavy_ring(10000, 0.5);
  test::Pts pts = points_of(ring);
  const std::string wkt = test::polygon_wkt({pts});
  test::write_vector(dir / "county.shp", "ESRI Shapefile", {wkt.c_str()}, wkbPolygon);
  std::ostringstream notes;
  // Straight to cells the ring is used whole.
  const Raster direct = rasterize_shapefile("COUNTY.SHP", 2.0, notes);
  EXPECT_EQ(test::differing_cells(direct.cells, test::gdal_burn(direct, {wkt.c_str()}, 1)), 0u);
  EXPECT_TRUE(notes.str().empty()) << notes.str();
  const DgtFile dgt = shapefile_polygon_file("COUNTY.SHP", notes);
  ASSERT_EQ(dgt.records.size(), 2u);
  // The tools read at most 8,190 coordinate entries in a record.
  EXPECT_LE(dgt.records[0].points.size() * 2, 8190u);
  const std::string said = notes.str();
  EXPECT_NE(said.find("a ring of 10000 vertices thinned to"), std::string::npos) << said;
  EXPECT_NE(said.find(" m) to fit a DGT record"), std::string::npos) << said;
  write_dgt("county.dgt", dgt);
  const Raster r = rasterize_dgt(read_dgt("county.dgt"), 2.0, "county.dgt");
  const auto expected = test::gdal_burn(r, {wkt.c_str()}, 1);
  // Cells change only within the thinning tolerance (under the ripple) of the outline.
  EXPECT_EQ(test::differing_cells_away_from(r, expected, {pts}, 0.5), 0u);
}

TEST(PolygonThin, ARingThatNeedsMoreThanAMetreIsRefused) {
  const Ring ring = wavy_ring(20000, 40);
  EXPECT_FALSE(thin_ring(ring, kMaxRingVertices, 1.0).has_value());
  std::ostringstream notes;
  try {
    polygon_file({ring}, 1, notes);
    ADD_FAILURE() << "accepted";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(),
                 "a ring of 20000 vertices cannot be thinned to the 4094 a DGT record holds "
                 "within 1.0 m");
  }
}

}  // namespace
}  // namespace vorn::host
