// Shapefile and DXF polygons: rasterised to cells of value 1, or written as
// DGT polygon files; the cells agree with GDAL's rasteriser.
#include "host/commands/import_shape.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/commands/import_dispatch.hpp"
#include "host/commands/raster_command.hpp"
#include "host/io/dgt_file.hpp"
#include "host/tests/import_fakes.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// Runs the whole import through its prompts, then checks the grid and the cells separately. The
// cases vary the wording of the file prompt and the form of the cell size, including leading
// blanks and an exponent.
TEST(ImportShape, PolygonsRasteriseToTheCellsGdalBurns) {
  const struct {
    const char* prompt;
    const char* cell_text;
    double cell;
  } cases[] = {
      {"Shape file: ", "8", 8.0},
      {"Shape file: ", " 4.00000000000000E+0000", 4.0},
      {"Shape (polygon) file: ", "  2.4384", 2.4384},
  };
  TempDir dir;
  // The commands are given bare file names, so the working directory must be the temporary one.
  // Declared after dir, cwd is destroyed before it.
  ScopedCwd cwd(dir.path());
  // Written in lower case but answered as PARK.SHP below, so the import must find the file
  // whatever the case of its name.
  test::write_vector(dir / "park.shp", "ESRI Shapefile",
                     {test::kPolygonWithHole, test::kSecondPolygon}, wkbPolygon);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell_text);
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", "1"},
                        {"Import file type: ", "9"},
                        {c.prompt, "PARK.SHP"},
                        {"New VORN file: ", "TMP$RAST"},
                        {"Description: ", ""},
                        {"Vorn file cell size: ", c.cell_text}});
    imp_command(run.context);
    EXPECT_TRUE(run.dialogue.all_answered());
    // Stored as TMP$RAST and fetched in lower case with an extension: both spellings must reach
    // the same raster.
    const Raster& r = ws.get("tmp$rast.vrn");
    EXPECT_DOUBLE_EQ(r.cell_width, c.cell);
    EXPECT_DOUBLE_EQ(r.cell_height, c.cell);
    test::expect_on_lattice(r);
    // The grid covers the polygons' box and no more than a cell beyond it.
    EXPECT_LE(r.west_edge(), 500003.3);
    // Together with the check above this allows less than one spare column. With 8 m cells on
    // multiples of 8, the west edge is 500000, which lies between 499995.3 and 500003.3; 499992
    // would fail.
    EXPECT_GT(r.west_edge(), 500003.3 - c.cell);
    EXPECT_GE(r.north_edge(), 4870210.8);
    // The same bound for the top row: with 8 m cells the north edge is 4870216, above 4870210.8
    // but less than 8 m beyond it.
    EXPECT_LT(r.north_edge(), 4870210.8 + c.cell);
    // GDAL burns onto the grid of r itself, so this compares only which cells are covered; a
    // misplaced grid is caught by the edge checks above.
    const auto expected = test::gdal_burn(r, {test::kPolygonWithHole, test::kSecondPolygon}, 1);
    EXPECT_EQ(test::differing_cells(r.cells, expected), 0u);
    // Two empty rasters would also agree, so a fair number of covered cells is required.
    EXPECT_GT(test::count_value(r.cells, 1), 100u);
    // Every cell must be either the polygon value 1 or the offsite value 255, with nothing else in
    // between.
    EXPECT_EQ(test::count_value(r.cells, 1) + test::count_value(r.cells, 255), r.cells.size());
  }
}

TEST(ImportShape, HoleCellsStayOffsite) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  test::write_vector(dir / "park.shp", "ESRI Shapefile", {test::kPolygonWithHole}, wkbPolygon);
  const Raster r = rasterize_shapefile("park.shp", 4.0);
  // (500096, 4870090) lies well inside the hole; (500040, 4870040) inside the outer ring only.
  const auto cell = [&](double x, double y) {
    // Rows count southward from the north edge and columns eastward from the west edge. The cast
    // drops the fraction, so a point 10 m south of the edge gives 10 / 4 = 2.5 and row 2. This
    // holds only for points inside the grid.
    return r.at(static_cast<int32_t>((r.north_edge() - y) / 4.0),
                static_cast<int32_t>((x - r.west_edge()) / 4.0));
  };
  EXPECT_EQ(cell(500096, 4870090), 255);
  EXPECT_EQ(cell(500040, 4870040), 1);
}

// The datum follows the .prj, with NAD27 expected in just one case, but frame_known must stay
// false even when a .prj was read.
TEST(ImportShape, DatumComesFromAZone15PrjFile) {
  const struct {
    int epsg;
    int zone;
    Datum datum;
  } cases[] = {
      {0, 15, Datum::nad83},  // no .prj: the tools' own zone
      {26915, 15, Datum::nad83},
      {26715, 15, Datum::nad27},
      {32615, 15, Datum::nad83},  // WGS 84 counts as NAD83
  };
  for (const auto& c : cases) {
    // A fresh directory for each case keeps a .prj written for one from being read by the next, as
    // the shapefile name is the same.
    TempDir dir;
    ScopedCwd cwd(dir.path());
    test::write_vector(dir / "park.shp", "ESRI Shapefile", {test::kPolygonWithHole}, wkbPolygon,
                       c.epsg);
    const Raster r = rasterize_shapefile("park.shp", 8.0);
    EXPECT_EQ(r.zone, c.zone) << c.epsg;
    EXPECT_EQ(r.datum, c.datum) << c.epsg;
    EXPECT_FALSE(r.frame_known) << c.epsg;  // aligns to the images it clips
  }
}

// Goes the long way round: a vector file becomes a DGT file, and the raster command then turns
// that into cells. The result must still match GDAL burning the original polygons, so neither step
// may lose the hole or shift a vertex enough to change a cell.
TEST(ImportShape, ShapeAndDxfPolygonFilesRasteriseToTheCellsGdalBurns) {
  const struct {
    const char* file;
    const char* driver;
    const char* import_type;
    const char* prompt;
  } cases[] = {
      {"park.shp", "ESRI Shapefile", "6", "SHAPE file: "},
      {"park.dxf", "DXF", "3", "DXF file: "},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::write_vector(dir / c.file, c.driver, {test::kPolygonWithHole, test::kSecondPolygon},
                       wkbPolygon);
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", "2"},
                        {"Import file type: ", c.import_type},
                        {c.prompt, vorn::upper(c.file)},
                        {"DGT file: ", "PARK.DGT"}});
    imp_command(run.context);
    // Read back from disk to check the file itself before the raster command uses it.
    const DgtFile dgt = read_dgt("park.dgt");
    // Three rings closed on their first points, then the label record.
    ASSERT_EQ(dgt.records.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
      const auto& points = dgt.records[i].points;
      // The smallest closed ring is a triangle with its first point repeated, hence four points.
      // As an ASSERT it also keeps front and back from being called on an empty list.
      ASSERT_GE(points.size(), 4u);
      EXPECT_EQ(points.front(), points.back());
    }
    // The label becomes the cell value in the raster command, so it must be 1 for the comparison
    // with GDAL's burn of 1 below.
    EXPECT_EQ(dgt.records[3].label, 1);
    EXPECT_TRUE(dgt.records[3].points.empty());
    // The header box must span all the rings, holding the same western and northern limits that
    // the direct import is checked against.
    EXPECT_NEAR(dgt.west, 500003.3, 1e-6);
    EXPECT_NEAR(dgt.south, 4870001.7, 1e-6);
    EXPECT_NEAR(dgt.east, 500290.3, 1e-6);
    EXPECT_NEAR(dgt.north, 4870210.8, 1e-6);

    // Uses the same workspace but takes its input from the DGT file, which is the only link
    // between the two commands.
    CommandRun raster(ws, {{"Digitizer file: ", "park.dgt"},
                           {"Cell width: ", "  2.4384"},
                           {"Polygon or Line/point file: ", "P"},
                           {"VORN file: ", "tmp$rast"},
                           {"Description: ", "Rasterize park"}});
    raster_command(raster.context);
    const Raster& r = ws.get("tmp$rast");
    test::expect_on_lattice(r);
    const auto expected = test::gdal_burn(r, {test::kPolygonWithHole, test::kSecondPolygon}, 1);
    EXPECT_EQ(test::differing_cells(r.cells, expected), 0u);
    EXPECT_GT(test::count_value(r.cells, 1), 100u);
  }
}

// Covers files that open but hold only lines, a file that is no drawing, and missing.dxf, which is
// never written. Each must end in a CommandError with no output left behind.
TEST(ImportShape, FilesWithoutPolygonsAreRefusedAndLeaveNothing) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  test::write_vector(dir / "lines.shp", "ESRI Shapefile", {test::kOpenLine}, wkbLineString);
  test::write_vector(dir / "lines.dxf", "DXF", {test::kOpenLine}, wkbLineString);
  vorn::test::write_file(dir / "junk.dxf", "not a drawing\n");
  {
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", "1"},
                        {"Import file type: ", "9"},
                        {"Shape file: ", "lines.shp"},
                        {"New VORN file: ", "TMP$RAST"},
                        {"Description: ", ""},
                        {"Vorn file cell size: ", "2"}});
    EXPECT_THROW(imp_command(run.context), CommandError);
    // The output name was already answered when the import failed, so this checks that no raster
    // was stored under it.
    EXPECT_FALSE(ws.exists("tmp$rast"));
  }
  const struct {
    const char* type;
    const char* prompt;
    const char* file;
  } cases[] = {
      {"6", "SHAPE file: ", "lines.shp"},
      {"3", "DXF file: ", "lines.dxf"},
      {"3", "DXF file: ", "junk.dxf"},
      {"3", "DXF file: ", "missing.dxf"},
  };
  for (const auto& c : cases) {
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", "2"},
                        {"Import file type: ", c.type},
                        {c.prompt, c.file},
                        {"DGT file: ", "out.dgt"}});
    // A plain EXPECT_THROW would not give access to the message, which is checked below.
    try {
      imp_command(run.context);
      // Reached only when the import returns without throwing.
      ADD_FAILURE() << c.file << " accepted";
    } catch (const CommandError& e) {
      // A reason is always given, even when GDAL gives none.
      const std::string message = e.what();
      // Stops here on an empty message, because back() on an empty string is undefined.
      ASSERT_FALSE(message.empty());
      // A message ending in a blank or a colon would be a prefix with no reason after it, such as
      // "lines.dxf: " followed by an empty GDAL error text.
      EXPECT_NE(message.back(), ' ') << message;
      EXPECT_NE(message.back(), ':') << message;
    }
    // The DGT file must not exist even in part, since a later raster command would take it for a
    // finished polygon file.
    EXPECT_FALSE(vorn::test::file_exists(dir / "out.dgt")) << c.file;
  }
  MemoryWorkspace ws;
  CommandRun bad_cell(ws, {{"VORN7 file type: ", "1"},
                           {"Import file type: ", "9"},
                           {"Shape file: ", "lines.shp"},
                           {"New VORN file: ", "TMP$RAST"},
                           {"Description: ", ""},
                           {"Vorn file cell size: ", "two"}});
  EXPECT_THROW(imp_command(bad_cell.context), CommandError);
}

}  // namespace
}  // namespace vorn::host
