// Boundaries of several shapes: overlapping, repeated and nested shapes of
// DXF drawings and shapefiles cover their union on every path (imp type 9
// straight to cells; imp 2/3 and 2/6 to a DGT file, then raster), against
// GDAL's rasteriser burning each feature on the result's grid.
#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/import_dispatch.hpp"
#include "host/commands/import_shape.hpp"
#include "host/commands/raster_command.hpp"
#include "host/io/dgt_file.hpp"
#include "host/io/polygon_dgt.hpp"
#include "host/tests/boundary_fixtures.hpp"
#include "host/tests/import_fakes.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using test::Pts;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

const Pts kA = {
    {500010.3, 4870010.7}, {500150.9, 4870020.1}, {500140.2, 4870130.4}, {500020.6, 4870120.8}};
const Pts kB = {
    {500100.4, 4870060.2}, {500230.7, 4870070.9}, {500220.1, 4870190.3}, {500090.8, 4870180.6}};
const Pts kHole = {
    {500030.2, 4870040.3}, {500070.5, 4870042.1}, {500065.3, 4870090.7}, {500035.9, 4870085.2}};
const Pts kC = {{500260.1, 4870010.3}, {500300.7, 4870015.9}, {500280.4, 4870060.2}};
const Pts kD = {{500260.6, 4870100.1}, {500310.2, 4870110.8}, {500290.9, 4870150.4}};

struct Case {
  const char* name;
  std::vector<test::DxfEntity> dxf;         // a drawing, or
  std::vector<std::string> shapefile_wkts;  // the features of a shapefile
};

std::vector<Case> cases() {
  using test::DxfEntity;
  using test::polygon_wkt;
  return {
      {"overlapping DXF rings", {DxfEntity{false, kA}, DxfEntity{false, kB}}, {}},
      {"a DXF ring drawn twice", {DxfEntity{false, kA}, DxfEntity{false, kA}}, {}},
      {"a hatch and its outline", {DxfEntity{true, kA}, DxfEntity{false, kA}}, {}},
      {"a hatch beside an overlapping ring", {DxfEntity{true, kB}, DxfEntity{false, kA}}, {}},
      {"a DXF ring inside another", {DxfEntity{false, kA}, DxfEntity{false, kHole}}, {}},
      {"shapefile: a polygon with a hole, an overlapping one, a two-part one",
       {},
       {polygon_wkt({kA, kHole}), polygon_wkt({kB}),
        "MULTIPOLYGON (" + polygon_wkt({kC}).substr(8) + "," + polygon_wkt({kD}).substr(8) + ")"}},
      {"shapefile: a feature repeated", {}, {polygon_wkt({kA}), polygon_wkt({kA})}},
  };
}

// Writes the case's file; its name.
std::string write_case(const Case& c, const TempDir& dir) {
  if (!c.dxf.empty()) {
    test::write_dxf(dir / "bound.dxf", c.dxf);
    return "BOUND.DXF";
  }
  std::vector<const char*> wkts;
  for (const auto& w : c.shapefile_wkts) wkts.push_back(w.c_str());
  test::write_vector(dir / "bound.shp", "ESRI Shapefile", wkts, wkbUnknown);
  return "BOUND.SHP";
}

TEST(BoundaryUnion, EveryPathFillsTheUnionAsGdalBurnsEachFeature) {
  for (const Case& c : cases()) {
    for (double cell : {2.0, 2.4384}) {
      SCOPED_TRACE(std::string(c.name) + ", cell " + std::to_string(cell));
      TempDir dir;
      ScopedCwd cwd(dir.path());
      const std::string file = write_case(c, dir);
      const bool dxf = !c.dxf.empty();
      MemoryWorkspace ws;
      std::ostringstream notes;
      // Straight to cells (imp type 9).
      {
        Raster r = rasterize_shapefile(file, cell, notes);
        const auto expected = test::gdal_burn_file(r, dir / (dxf ? "bound.dxf" : "bound.shp"));
        EXPECT_EQ(test::differing_cells(r.cells, expected), 0u) << "imp type 9";
        EXPECT_GT(test::count_value(r.cells, 1), 1000u / cell);
      }
      // Through the DGT file.
      CommandRun imp(ws, {{"VORN7 file type: ", "2"},
                          {"Import file type: ", dxf ? "3" : "6"},
                          {dxf ? "DXF file: " : "SHAPE file: ", file},
                          {"DGT file: ", "BOUND.DGT"}});
      imp.context.notes = &notes;
      imp_command(imp.context);
      const Raster r = rasterize_dgt(read_dgt("bound.dgt"), cell, "bound.dgt");
      const auto expected = test::gdal_burn_file(r, dir / (dxf ? "bound.dxf" : "bound.shp"));
      // DGT coordinates are whole centimetres: new vertices where shapes
      // cross move by up to 7 mm.
      EXPECT_EQ(test::differing_cells_away_from(r, expected, {kA, kB, kHole, kC, kD}, 0.01), 0u)
          << "DGT path";
      EXPECT_TRUE(notes.str().empty()) << notes.str();
    }
  }
}

TEST(BoundaryUnion, AShapefileHoleStaysAHoleAndOverlapsCountOnce) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string with_hole = test::polygon_wkt({kA, kHole});
  const std::string over = test::polygon_wkt({kB});
  test::write_vector(dir / "bound.shp", "ESRI Shapefile", {with_hole.c_str(), over.c_str()},
                     wkbPolygon);
  const Raster r = rasterize_shapefile("bound.shp", 1.0);
  const auto cell = [&](double x, double y) {
    return r.at(static_cast<int32_t>((r.north_edge() - y) / 1.0),
                static_cast<int32_t>((x - r.west_edge()) / 1.0));
  };
  EXPECT_EQ(cell(500050, 4870060), 255);  // in the hole
  EXPECT_EQ(cell(500120, 4870100), 1);    // where A and B overlap
  EXPECT_EQ(cell(500200, 4870150), 1);    // B alone
  // The DGT file: the rings of the union, whose even-odd fill is that union.
  const DgtFile dgt = shapefile_polygon_file("bound.shp");
  const DgtPolygon polygon = polygon_of(dgt);
  EXPECT_EQ(polygon.rings.size(), 2u);  // the outline of A and B, and the hole
  EXPECT_EQ(polygon.label, 1);
}

// Drawings from GDAL's autotest data (autotest/ogr/data/dxf), moved into UTM
// metres: closed_polyline_with_bulge.dxf, a closed LWPOLYLINE whose bulges make
// arcs (translated), and hatch.dxf, three solid hatches bounded by arc edges
// drawn counter-clockwise and clockwise and by line edges (scaled by 50).
const char kBulgeDxf[] = R"(0
SECTION
2
ENTITIES
0
LWPOLYLINE
5
215
330
1F
100
AcDbEntity
8
test
100
AcDbPolyline
90
8
70
129
43
0.5
10
500116.7065
20
4870055.5381
10
500079.9256
20
4870118.4408
42
0.2621272319479089
10
500047.7392
20
4870137.2546
10
500021.1313
20
4870137.6868
10
500002.1698
20
4870005.9904
10
500006.7415
20
4870005.9161
42
0.1393571566538866
10
500079.6516
20
4870025.3656
10
500114.2484
20
4870045.9922
42
0.4117239835866821
0
ENDSEC
0
EOF)";
const char kHatchDxf[] = R"(0
SECTION
2
ENTITIES
0
HATCH
5
43
8
0
62
256
370
-1
6
ByLayer
100
AcDbEntity
100
AcDbHatch
10
500060
20
4870060
30
0.0
210
0.0
220
0.0
230
1.0
2
SOLID
70
1
71
0
91
1
92
1
93
4
72
2
10
500160
20
4870085
40
25
50
90.0
51
270.0
73
1
72
2
10
500185
20
4870060
40
25
50
180.0
51
0.0
73
1
72
2
10
500210
20
4870085
40
25
50
270.0
51
90.0
73
1
72
2
10
500185
20
4870110
40
25
50
0.0
51
180.0
73
1
97
0
75
0
76
1
98
0
0
HATCH
5
44
8
0
62
256
370
-1
6
ByLayer
100
AcDbEntity
100
AcDbHatch
10
500060
20
4870060
30
0.0
210
0.0
220
0.0
230
1.0
2
SOLID
70
1
71
0
91
1
92
1
93
4
72
2
10
500060
20
4870085
40
25
50
90.0
51
270.0
73
0
72
2
10
500085
20
4870110
40
25
50
180.0
51
0.0
73
0
72
2
10
500110
20
4870085
40
25
50
270.0
51
90.0
73
0
72
2
10
500085
20
4870060
40
25
50
0.0
51
180.0
73
0
97
0
75
0
76
1
98
0
0
HATCH
5
43
8
0
62
256
370
-1
6
ByLayer
100
AcDbEntity
100
AcDbHatch
10
500060
20
4870060
30
0.0
210
0.0
220
0.0
230
1.0
2
SOLID
70
1
71
0
91
1
92
1
93
3
72
1
10
500010
20
4870010
11
500010
21
4870060
72
1
10
500010
20
4870060
11
500060
21
4870060
72
1
10
500060
20
4870060
11
500010
21
4870010
97
0
75
0
76
1
98
0
0
ENDSEC
0
SECTION
0
EOF)";

// The rings of the file's shapes as GDAL reads them (arcs already in vertices).
std::vector<Pts> ogr_rings(const std::string& path) {
  std::vector<Pts> rings;
  GDALAllRegister();
  GDALDatasetH vector = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (vector == nullptr) return rings;
  const auto add_points = [&](OGRGeometryH g) {
    Pts ring;
    for (int i = 0; i < OGR_G_GetPointCount(g); ++i)
      ring.push_back({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
    rings.push_back(ring);
  };
  for (int l = 0; l < GDALDatasetGetLayerCount(vector); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(vector, l);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
        if (OGR_G_GetGeometryCount(g) == 0) add_points(g);
        for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) add_points(OGR_G_GetGeometryRef(g, i));
      }
      OGR_F_Destroy(f);
    }
  }
  GDALClose(vector);
  return rings;
}

TEST(BoundaryUnion, PublicDrawingsWithArcsFillAsGdalReadsThem) {
  const struct {
    const char* name;
    const char* dxf;
    size_t rings;
  } drawings[] = {{"polyline with bulges", kBulgeDxf, 1}, {"arc-edged hatches", kHatchDxf, 3}};
  for (const auto& d : drawings) {
    for (double cell : {1.0, 2.0, 2.4384}) {
      SCOPED_TRACE(std::string(d.name) + ", cell " + std::to_string(cell));
      TempDir dir;
      ScopedCwd cwd(dir.path());
      vorn::test::write_file(dir / "bound.dxf", d.dxf);
      const std::vector<Pts> rings = ogr_rings(dir / "bound.dxf");
      ASSERT_EQ(rings.size(), d.rings);
      std::ostringstream notes;
      const Raster direct = rasterize_shapefile("BOUND.DXF", cell, notes);
      const auto expected = test::gdal_burn_file(direct, dir / "bound.dxf");
      // The hatch triangle's long side runs through cell centres, where GDAL
      // and the engine may decide either way.
      EXPECT_EQ(test::differing_cells_away_from(direct, expected, rings, 0.001), 0u)
          << "imp type 9";
      EXPECT_GT(test::count_value(direct.cells, 1), 2000u / (cell * cell));
      MemoryWorkspace ws;
      CommandRun imp(ws, {{"VORN7 file type: ", "2"},
                          {"Import file type: ", "3"},
                          {"DXF file: ", "BOUND.DXF"},
                          {"DGT file: ", "BOUND.DGT"}});
      imp.context.notes = &notes;
      imp_command(imp.context);
      const Raster r = rasterize_dgt(read_dgt("bound.dgt"), cell, "bound.dgt");
      const auto burnt = test::gdal_burn_file(r, dir / "bound.dxf");
      // DGT coordinates are whole centimetres.
      EXPECT_EQ(test::differing_cells_away_from(r, burnt, rings, 0.01), 0u) << "DGT path";
      EXPECT_TRUE(notes.str().empty()) << notes.str();
    }
  }
}

}  // namespace
}  // namespace vorn::host
