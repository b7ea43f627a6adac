// The raster command: DGT polygon files to cells of their label value.
#include "host/commands/raster_command.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/io/dgt_file.hpp"
#include "host/tests/dgt_fixtures.hpp"
#include "host/tests/import_fakes.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

using test::dgt_line;

// A label is a record without points that carries only its value.
DgtRecord label(int32_t value) { return dgt_line({}, value); }

// The polygon of kPolygonWithHole: the outer ring closed, the hole left open
// (its line record is closed into a ring all the same).
DgtFile polygon_with_hole(int32_t label_value) {
  DgtFile file;
  // These are the extremes of the outer ring's points, so the two must be changed together.
  file.west = 500003.3;
  file.south = 4870001.7;
  file.east = 500201.1;
  file.north = 4870210.8;
  // The label stands between the two lines, so it has to hold for the one after it as well as the
  // one before.
  file.records = {dgt_line({{500003.3, 4870001.7},
                            {500201.1, 4870011.9},
                            {500187.4, 4870163.2},
                            {500091.6, 4870210.8},
                            {500011.2, 4870140.3},
                            {500003.3, 4870001.7}}),
                  label(label_value),
                  dgt_line({{500060.7, 4870060.3},
                            {500130.2, 4870055.9},
                            {500120.4, 4870120.6},
                            {500070.1, 4870110.2}})};
  return file;
}

// The answers in the order of the prompts; a test varies only the cell width and the kind of file.
std::vector<std::pair<std::string, std::string>> raster_dialogue(const std::string& cell,
                                                                 const std::string& kind = "P") {
  return {{"Digitizer file: ", "tmp$dgt.dgt"},
          {"Cell width: ", cell},
          {"Polygon or Line/point file: ", kind},
          {"VORN file: ", "tmp$rast"},
          {"Description: ", "Rasterize PARK.DGT to use it to clip"}};
}

// GDAL burns the same polygon onto the grid the command chose, and no cell may differ. The cases
// also cover a width with leading blanks and label 254, the highest below the offsite 255.
TEST(RasterCommand, PolygonCellsTakeTheLabelAsGdalBurnsThem) {
  const struct {
    const char* cell_text;
    double cell;
    int32_t label;
  } cases[] = {{"  2.4384", 2.4384, 1}, {"  5.0000", 5.0, 7}, {"3", 3.0, 254}};
  // The DGT file is read from the current directory on disk, while the rasters stay in memory.
  // `cwd` is declared after `dir` and so is destroyed before it.
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell_text);
    write_dgt("tmp$dgt.dgt", polygon_with_hole(c.label));
    MemoryWorkspace ws;
    CommandRun run(ws, raster_dialogue(c.cell_text));
    raster_command(run.context);
    EXPECT_TRUE(run.dialogue.all_answered());
    const Raster& r = ws.get("TMP$RAST.VRN");
    EXPECT_DOUBLE_EQ(r.cell_width, c.cell);
    EXPECT_DOUBLE_EQ(r.cell_height, c.cell);
    EXPECT_EQ(r.offsite, 255);
    EXPECT_FALSE(r.frame_known);  // a DGT file names no zone or datum
    test::expect_on_lattice(r);
    const auto expected = test::gdal_burn(r, {test::kPolygonWithHole}, c.label);
    EXPECT_EQ(test::differing_cells(r.cells, expected), 0u);
    // Two rasters without a single burned cell would also agree, so a fair number must hold the
    // label.
    EXPECT_GT(test::count_value(r.cells, static_cast<uint8_t>(c.label)), 100u);
  }
}

TEST(RasterCommand, OverlappingRingsCancelByTheEvenOddRule) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  DgtFile file;
  // Both rings are left open, and the one label after them serves both. They share the square from
  // 5 to 10.
  file.records = {dgt_line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                  dgt_line({{5, 5}, {15, 5}, {15, 15}, {5, 15}}), label(1)};
  write_dgt("tmp$dgt.dgt", file);
  MemoryWorkspace ws;
  CommandRun run(ws, raster_dialogue("1"));
  raster_command(run.context);
  const Raster& r = ws.get("tmp$rast");
  // Together the rings reach from 0 to 15 each way, which gives 15 cells of width 1.
  ASSERT_EQ(r.rows, 15);
  ASSERT_EQ(r.columns, 15);
  // Row 0 is the northernmost, so the centre of row 12 lies at 15 - 12.5 = 2.5, and that of column
  // 2 at 2.5.
  EXPECT_EQ(r.at(12, 2), 1);   // (2.5, 2.5): first ring only
  EXPECT_EQ(r.at(7, 7), 255);  // (7.5, 7.5): both rings
  EXPECT_EQ(r.at(2, 12), 1);   // (12.5, 12.5): second ring only
  EXPECT_EQ(r.at(2, 2), 255);  // (2.5, 12.5): neither
}

// Each case spoils one thing in a run that would otherwise work, and expects a CommandError with
// no raster left behind.
TEST(RasterCommand, UnusableFilesAndAnswersAreRefused) {
  // A label of 0 counts as none, and 300 does not fit a cell of one byte.
  DgtFile no_label = polygon_with_hole(0);
  DgtFile big_label = polygon_with_hole(300);
  DgtFile labels_only;
  labels_only.records = {label(1)};
  const struct {
    const char* what;
    DgtFile file;
    const char* cell;
    const char* kind;
  } cases[] = {
      {"no label record", no_label, "2", "P"},
      {"label beyond a cell value", big_label, "2", "P"},
      {"no lines", labels_only, "2", "P"},
      {"zero cell width", polygon_with_hole(1), "0", "P"},
      {"cell width not a number", polygon_with_hole(1), "wide", "P"},
      {"line/point rasterising", polygon_with_hole(1), "2", "L"},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    write_dgt("tmp$dgt.dgt", c.file);
    MemoryWorkspace ws;
    CommandRun run(ws, raster_dialogue(c.cell, c.kind));
    EXPECT_THROW(raster_command(run.context), CommandError) << c.what;
    EXPECT_FALSE(ws.exists("tmp$rast")) << c.what;
  }
  // An empty file must be refused as well, by the same kind of error. It replaces the file of the
  // last case, as `dir` is the current directory.
  vorn::test::write_file(dir / "tmp$dgt.dgt", "");
  MemoryWorkspace ws;
  CommandRun run(ws, raster_dialogue("2"));
  EXPECT_THROW(raster_command(run.context), CommandError);
}

}  // namespace
}  // namespace vorn::host
