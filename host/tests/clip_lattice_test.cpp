// A rasterised boundary aligned or clipped onto another lattice is rasterised
// again there: the clip edge agrees cell for cell with GDAL's rasterising of
// the boundary on the result's own grid, whether the boundary raster was made
// in the same engine run or read back from its file, from a shapefile or a
// DGT file, at the cell size or at twice it and resampled.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/commands/import_shape.hpp"
#include "host/engine.hpp"
#include "host/io/dgt_file.hpp"
#include "host/store/outline.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/boundary_fixtures.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

const test::Pts kOuter = {{500003.3, 4870001.7},
                          {500201.1, 4870011.9},
                          {500187.4, 4870163.2},
                          {500091.6, 4870210.8},
                          {500011.2, 4870140.3}};
const test::Pts kInner = {
    {500060.7, 4870060.3}, {500130.2, 4870055.9}, {500120.4, 4870120.6}, {500070.1, 4870110.2}};
const test::Pts kSecond = {{500230.5, 4870020.5}, {500290.3, 4870031.1}, {500271.9, 4870080.1}};

enum class Source { shapefile, shapefile_doubled, dgt };

struct Case {
  const char* name;
  Source source;
  double cell;
  double west_edge;  // of the base lattice
  double north_edge;
  bool two_runs;  // the boundary raster is made in one run, used in the next
  bool align;     // al before clip; else the clip itself meets the other lattice
};

std::vector<std::string> make_boundary(const Case& c) {
  const std::string cell = std::to_string(c.cell);
  switch (c.source) {
    case Source::shapefile:
      return {"Command: imp",
              "VORN7 file type: 1",
              "Import file type: 9",
              "Shape file: AREA.SHP",
              "New VORN file: TMP$RAST",
              "Description: ",
              "Vorn file cell size: " + cell};
    case Source::shapefile_doubled:
      return {"Command: imp",
              "VORN7 file type: 1",
              "Import file type: 9",
              "Shape file: AREA.SHP",
              "New VORN file: TMP$RAST",
              "Description: ",
              "Vorn file cell size: " + std::to_string(2 * c.cell),
              "Command: resc",
              "Old file: tmp$rast.VRN",
              "Enter resampling option, Nearest neighbor or Bilinear: N",
              "Row(y) scale factor:      2.000000",
              "Column(x) scale factor:      2.000000",
              "New file: tmp$resc",
              "Command: erase",
              "File: tmp$rast",
              "Command: rename",
              "Old file: tmp$resc.vrn",
              "New file: tmp$rast"};
    case Source::dgt:
      return {"Command: raster",     "Digitizer file: tmp$dgt.dgt",
              "Cell width: " + cell, "Polygon or Line/point file: P",
              "VORN file: tmp$rast", "Description: Rasterize AREA.DGT to use it to clip"};
  }
  return {};
}

TEST(ClipLattice, TheClipEdgeAgreesWithGdalOnTheResultGrid) {
  const Case cases[] = {
      {"KELPAN 2 m, half-metre lattice", Source::shapefile, 2, 499990.5, 4870230.5, true, true},
      {"KELPAN 1 m, half-metre lattice", Source::shapefile, 1, 499990.5, 4870230.5, true, true},
      {"KELPAN 2 m made at 4 m and resampled", Source::shapefile_doubled, 2, 499990.5, 4870230.5,
       true, true},
      {"MORVIK lattice moved by a datum shift", Source::dgt, 2.4384, 499989.123, 4870231.777, false,
       true},
      {"DGT boundary read back from its file", Source::dgt, 2.4384, 499989.123, 4870231.777, true,
       true},
      {"clip onto another lattice without al", Source::shapefile, 2, 499990.5, 4870230.5, false,
       false},
  };
  register_all_commands();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    test::write_vector(dir / "area.shp", "ESRI Shapefile",
                       {test::kPolygonWithHole, test::kSecondPolygon}, wkbPolygon);
    write_dgt("tmp$dgt.dgt", shapefile_polygon_file("AREA.SHP"));
    const auto rows = static_cast<int32_t>(260 / c.cell);
    const auto columns = static_cast<int32_t>(330 / c.cell);
    Raster base = make_raster(rows, columns, c.west_edge + c.cell / 2, c.north_edge - c.cell / 2,
                              c.cell, c.cell);
    base.cells.assign(base.cell_count(), 7);
    write_vorn("BASE.VRN", base);

    std::vector<std::string> first = make_boundary(c);
    first.push_back("Command: HEAD tmp$rast 1,1,,,,,,,,6553");
    std::vector<std::string> second = {"Command: HEAD BASE 1,1,,,,,,,,6553"};
    if (c.align) {
      second.insert(second.end(), {"Command: al", "Base file: BASE", "File to align: tmp$rast"});
    }
    second.insert(
        second.end(),
        {"Command: clip", "Clip file: tmp$rast", "Old file: BASE", "New file: tmp$clip.VRN",
         "Description: result from clip in clip_doq", "Clip value: 1", "Command: q"});
    std::ostringstream out, err;
    if (c.two_runs) {
      first.push_back("Command: q");
      ASSERT_EQ(run_script_text(vorn::test::crlf(first), dir.path() + "/", out, err), 0)
          << err.str();
      ASSERT_EQ(run_script_text(vorn::test::crlf(second), dir.path() + "/", out, err), 0)
          << err.str();
    } else {
      first.insert(first.end(), second.begin(), second.end());
      ASSERT_EQ(run_script_text(vorn::test::crlf(first), dir.path() + "/", out, err), 0)
          << err.str();
    }
    const Raster result = read_vorn("tmp$clip.vrn");
    ASSERT_EQ(result.rows, rows);
    ASSERT_EQ(result.columns, columns);
    auto expected = test::gdal_burn(result, {test::kPolygonWithHole, test::kSecondPolygon}, 7);
    EXPECT_EQ(test::differing_cells_away_from(result, expected, {kOuter, kInner, kSecond}, 0.001),
              0u);
    EXPECT_GT(test::count_value(result.cells, 7), 20000u / (c.cell * c.cell));
  }
}

TEST(ClipLattice, AnOutlineStandsForItsCellsOnlyOnItsOwnLattice) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  test::write_vector(dir / "area.shp", "ESRI Shapefile", {test::kPolygonWithHole}, wkbPolygon);
  Raster r = rasterize_shapefile("AREA.SHP", 2.0);
  ASSERT_NE(outline_of(r), nullptr);
  // Kept through a file.
  write_vorn("TMP$RAST.VRN", r);
  Raster back = read_vorn("TMP$RAST.VRN");
  ASSERT_NE(outline_of(back), nullptr);
  EXPECT_EQ(outline_of(back)->rings->size(), 2u);
  EXPECT_EQ(outline_of(back)->value, 1);
  // A copy is a new raster whose cells its maker changes: no outline.
  Raster copy = r;
  EXPECT_EQ(outline_of(copy), nullptr);
  // Moved by a head edit: the outline no longer lies on its lattice.
  back.top_y += 0.7;
  EXPECT_EQ(outline_of(back), nullptr);
  // A file whose bytes behind the cells are not an outline has none.
  const std::string bytes = vorn::test::read_file(dir / "TMP$RAST.VRN");
  const size_t cells_end = kVornHeaderSize + r.cell_count();
  vorn::test::write_file(dir / "JUNK.VRN", bytes.substr(0, cells_end) + "VRNOUTL1 junk");
  EXPECT_EQ(outline_of(read_vorn("JUNK.VRN")), nullptr);
  vorn::test::write_file(dir / "CUT.VRN", bytes.substr(0, bytes.size() - 9));
  EXPECT_EQ(outline_of(read_vorn("CUT.VRN")), nullptr);
}

}  // namespace
}  // namespace vorn::host
