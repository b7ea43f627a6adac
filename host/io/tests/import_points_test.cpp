// Point data files to DGT line files, and the boundary they make once
// labelled.
#include "host/io/import_points.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/commands/import_dispatch.hpp"
#include "host/commands/raster_command.hpp"
#include "host/io/dgt_file.hpp"
#include "host/tests/import_fakes.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// A sheet's corners as the point files carry them: easting in 1-8, northing
// in 10-18, the digit 1 in column 20, CR LF line ends.
const std::string kSheetPoints =
    vorn::test::crlf({"500000.0 4885540.1 1", "489999.0 4885547.7 1", "489977.9 4871664.2 1",
                      "500000.0 4871656.6 1", "500000.0 4885540.1 1"});

// The answers for importing one point file, in prompt order, with the columns of the sheet points.
// The ID start is also given as its end, so the ID is a single column.
std::vector<std::pair<std::string, std::string>> point_dialogue(const std::string& file,
                                                                const std::string& kind,
                                                                const std::string& id_start) {
  return {{"VORN7 file type: ", "2"},
          {"Import file type: ", "5"},
          {"Point data file: ", file},
          {"Points only or Lines and points: ", kind},
          {"X coordinate start column: ", "1"},
          {"X coordinate end column: ", "8"},
          {"Y coordinate start column: ", "10"},
          {"Y coordinate end column: ", "18"},
          {"ID start column (0 if none): ", id_start},
          {"ID end column: ", id_start},
          {"Class correspondence table: ", ""},
          {"DGT file: ", "dgt$1.DGT"}};
}

// All five points have the same ID, so they join into one line that ends where it began. The
// import reads and writes names in a different case from those used here to create and reopen the
// files.
TEST(ImportPoints, LinesAndPointsGiveOneLineRecordPerId) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  vorn::test::write_file(dir / "pnt$1.pnt", kSheetPoints);
  MemoryWorkspace ws;
  CommandRun run(ws, point_dialogue("pnt$1.PNT", "L", "10"));
  imp_command(run.context);
  EXPECT_TRUE(run.dialogue.all_answered());
  const DgtFile dgt = read_dgt("DGT$1.dgt");
  ASSERT_EQ(dgt.records.size(), 1u);   // a line file: no label record
  EXPECT_EQ(dgt.records[0].label, 4);  // column 10 holds the northing's first digit
  ASSERT_EQ(dgt.records[0].points.size(), 5u);
  // Points are compared to within 5 mm but the bounds much more tightly. The bounds are the
  // extremes over all points: west comes from the third point, north from the second.
  EXPECT_NEAR(dgt.records[0].points[1].first, 489999.0, 0.005);
  EXPECT_NEAR(dgt.records[0].points[1].second, 4885547.7, 0.005);
  EXPECT_NEAR(dgt.west, 489977.9, 1e-9);
  EXPECT_NEAR(dgt.south, 4871656.6, 1e-9);
  EXPECT_NEAR(dgt.east, 500000.0, 1e-9);
  EXPECT_NEAR(dgt.north, 4885547.7, 1e-9);
}

// The same file read both ways. As lines, consecutive points with one ID share a record, and the
// change from 7 to 12 starts the next; as points, each stands alone and keeps its ID as label.
TEST(ImportPoints, IdsSplitLinesAndPointsOnlyGiveARecordEach) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  // IDs in columns 20-21: two lines, 3 and 2 points long; a blank line is passed over.
  vorn::test::write_file(dir / "two.pnt",
                         "100.0    200.0      7\n"
                         "110.0    200.0      7\n"
                         "110.0    210.0      7\n"
                         "\n"
                         "300.0    400.0     12\n"
                         "310.0    400.0     12\n");
  const struct {
    const char* kind;
    std::vector<size_t> record_sizes;
    std::vector<int32_t> labels;
  } cases[] = {
      {"L", {3, 2}, {7, 12}},
      {"P", {1, 1, 1, 1, 1}, {7, 7, 7, 12, 12}},
  };
  for (const auto& c : cases) {
    PointLayout layout;
    // Only the joining differs between the two cases; the column ranges, counted from 1 with both
    // ends included, are the same.
    layout.lines = std::string(c.kind) == "L";
    layout.x = {1, 8};
    layout.y = {10, 18};
    layout.id = {20, 21};
    const DgtFile dgt = read_point_file("two.pnt", layout);
    ASSERT_EQ(dgt.records.size(), c.record_sizes.size()) << c.kind;
    for (size_t i = 0; i < dgt.records.size(); ++i) {
      EXPECT_EQ(dgt.records[i].points.size(), c.record_sizes[i]) << c.kind;
      EXPECT_EQ(dgt.records[i].label, c.labels[i]) << c.kind;
    }
  }
}

// Follows the boundary through its whole use: import, labelling, then rasterising as a polygon,
// with the file written by one step read by the next.
TEST(ImportPoints, LabelledSheetBoundaryRasterisesInsideItsCorners) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  vorn::test::write_file(dir / "pnt$1.pnt", kSheetPoints);
  MemoryWorkspace ws;
  CommandRun run(ws, point_dialogue("pnt$1.PNT", "L", "10"));
  imp_command(run.context);
  // The tools' relabelling copy adds a label record of value 1 and one of 0.
  DgtFile dgt = read_dgt("dgt$1.dgt");
  // Label records have no points, only a value. The value 1 is what the cells inside must hold,
  // not the 4 the line itself took from column 10.
  DgtRecord one;
  one.label = 1;
  dgt.records.push_back(one);
  dgt.records.push_back(DgtRecord{});
  write_dgt("dgt$$1.dgt", dgt);
  // P asks for a filled polygon; the middle of the sheet, far from any line, can only be 1 if the
  // inside is filled.
  CommandRun raster(ws, {{"Digitizer file: ", "dgt$$1.dgt"},
                         {"Cell width: ", "  2.4384"},
                         {"Polygon or Line/point file: ", "P"},
                         {"VORN file: ", "tmp$rast"},
                         {"Description: ", "Rasterize quad boundary to use it to clip"}});
  raster_command(raster.context);
  const Raster& r = ws.get("tmp$rast");
  EXPECT_EQ(r.description, "Rasterize quad boundary to use it to clip");
  // The sheet is about 10 km square: a cell near its middle is in, the
  // corner cell beside the slanted west edge is out.
  const int32_t middle_row = r.rows / 2;
  // The middle is taken from the raster's own size, so the check does not depend on how many
  // 2.4384 m cells the sheet needs.
  const int32_t middle_column = r.columns / 2;
  EXPECT_EQ(r.at(middle_row, middle_column), 1);
  // 255 marks cells outside the polygon. The south edge meets the west side 7.6 m above the
  // southernmost point, about three cells, so the bottom left cell is not covered.
  EXPECT_EQ(r.at(r.rows - 1, 0), 255);
  EXPECT_EQ(r.at(0, r.columns - 1), 255);  // north-east corner cell above the sloping north edge
}

// Some cases begin with a good line, so an error found later must also leave no DGT file behind.
// The last has sound points and fails on the answer Q alone.
TEST(ImportPoints, BadPointFilesAreRefusedAndLeaveNoFile) {
  const struct {
    const char* what;
    std::string contents;
    const char* kind;
  } cases[] = {
      {"short line", "500000.0 4885540.1 1\r\n489999.0 48855\r\n", "L"},
      {"coordinate not a number", "500000.0 4885540.1 1\r\n4899x9.0 4885547.7 1\r\n", "L"},
      {"ID not a number", "500000.0 x885540.1 1\r\n", "L"},
      {"no points", "\r\n   \r\n", "L"},
      {"neither P nor L", kSheetPoints, "Q"},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    vorn::test::write_file(dir / "bad.pnt", c.contents);
    MemoryWorkspace ws;
    // The ID is read from column 10, as in the good import, so only the contents or the kind can
    // cause the refusal.
    CommandRun run(ws, point_dialogue("bad.pnt", c.kind, "10"));
    EXPECT_THROW(imp_command(run.context), CommandError) << c.what;
    EXPECT_FALSE(vorn::test::file_exists(dir / "dgt$1.DGT")) << c.what;
  }
  MemoryWorkspace ws;
  // A file that does not exist must fail with the same exception as a bad one.
  CommandRun missing(ws, point_dialogue("missing.pnt", "L", "10"));
  EXPECT_THROW(imp_command(missing.context), CommandError);
}

}  // namespace
}  // namespace vorn::host
