// Complete MORVIK requests against the recording host: every script byte for
// byte, the console, and what is left in the work directory afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostblocks/export.hpp"
#include "morvik/tests/run_fixture.hpp"

namespace vorn::morvik::test_run {
namespace {

using Names = std::vector<std::string>;

class MorvikPipeline : public MorvikRun {
 protected:
  void plan_sheet_boundaries(int run, int count) {
    for (int n = 1; n <= count; ++n) plan(run, "dgt$" + std::to_string(n) + ".dgt", sheet_dgt(n));
  }
  // Leftovers of a main image run that the clean-up must remove.
  void plan_leftovers(int run) {
    for (const char* name : {"t$1.clr", "cnt$1.cnt", "tmp$fill.vrn", "basefile.vrn", "tmp$dgt1",
                             "tmp$dgt.pnt", "tmp$$win.vrn"})
      plan(run, name, "x");
  }
  void expect_run(const std::string& name, const test::ProcessResult& result, int runs,
                  const Names& left) {
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(host_runs(), runs);
    expect_goldens(name, result);
    EXPECT_EQ(work_listing(), left);
    EXPECT_EQ(test::read_file(host + "/color/drg.clr"), color_table_text(ColorTable::drg));
  }
};

// One zone 15 sheet among O and P sheets of other cells and zones; the area
// lies inside it. Datum 27, no shift, no clip: the corrections script holds
// only "Command: q" and the host is not run on it.
TEST_F(MorvikPipeline, OneSheetVornOutput) {
  sheets({"O44093A1.TIF", "O44093A2.TIF", "O44093B1.TIF", "o44093b2.tif", "O44096A1.TIF",
          "O44089A1.TIF", "P45093A1.TIF", "p44094c3.tif", "README.TXT"});
  write_work("PARK.DGT", dgt_header(492000.7, 4874000.0, 497999.2, 4880000.0) + dgt_record(0, 6) +
                             dgt_record(7, 0));
  write_work("t$1.vrn", "stale");  // an earlier run's sheet raster
  plan_sheet_boundaries(1, 1);
  plan(2, "PARKDRG.VRN", raster_block(raster(2461, 2460, 4880000, 4874000, 492000, 498000)));
  plan_leftovers(2);
  auto result = run({"park", "parkdrg", "E", "27", "e", "n", "0"});
  expect_run("one_sheet", result, 2, {"PARK.DGT", "PARKDRG.VRN", "vorn.vrc"});
  EXPECT_EQ(work_file("vorn.vrc"), "Command: q\r\n");
}

// A DXF boundary over a zone 15 and a zone 14 sheet (lower-case name), a
// 10 m buffer, the clip and the Erdas export of an odd column count.
TEST_F(MorvikPipeline, TwoSheetsAcrossZonesClippedToErdas) {
  sheets({"O44095A8.TIF", "o44096a1.tif", "O44095A7.TIF", "O44096A2.TIF", "O44095B8.TIF"});
  write_work("Mor.dxf", "0\nSECTION\n");
  write_work("MAP.GIS", "old");
  write_work("MAP.TRL", "old");
  plan(1, "MOR.DGT", dgt_header(255000, 4880000, 265000, 4886000) + dgt_record(0, 4));
  plan_sheet_boundaries(2, 2);
  RasterHeader odd = raster(2470, 4111, 4886010, 4879990, 254990, 265010);
  plan(3, "MAP.VRN", raster_block(odd));
  plan_leftovers(3);
  plan(4, "MAP.VRN", raster_block(odd));
  plan(5, "MAP.GIS", "new");
  auto result = run({"mor", "map", "E", "27", "Gis", "Y", "10"});
  expect_run("two_sheets", result, 5, {"MAP.GIS", "MOR.DGT", "Mor.dxf", "vorn.vrc"});
  EXPECT_EQ(work_file("MAP.GIS"), "new");
}

// Ten sheets in one mosaic, four of them wholly inside the area (no window);
// the boundary has shortened northings, so the corrections script moves the
// result back, and the TIFF export follows.
TEST_F(MorvikPipeline, TenSheetsShortenedNorthingsToTiff) {
  sheets({"O44090A1.TIF", "O44090A2.TIF", "O44090A3.TIF", "O44090A4.TIF", "O44090A5.TIF",
          "O44090B1.TIF", "O44090B2.TIF", "O44090B3.TIF", "O44090B4.TIF", "O44090B5.TIF",
          "O44090A6.TIF", "O44090C1.TIF", "O44088A1.TIF"});
  write_work("TEN.DGT", dgt_header(693000, 170000, 745000, 200000));
  plan_sheet_boundaries(1, 10);
  plan(2, "TEN.VRN", raster_block(raster(12303, 21326, 4900000, 4870000, 693000, 745000)));
  plan_leftovers(2);
  plan(4, "TEN.TIF", "tiff");
  auto result = run({"TEN.DGT", "ten.vrn", "E", "27", "tiff", "N", "0"});
  expect_run("ten_sheets", result, 4, {"TEN.DGT", "TEN.TIF", "vorn.vrc"});
}

// The same area in full northings with a zone 16 P sheet as the eleventh:
// two mosaic batches, P after every O sheet, the clip without a buffer.
TEST_F(MorvikPipeline, ElevenSheetsClippedVornOutput) {
  sheets({"O44090A1.TIF", "O44090A2.TIF", "O44090A3.TIF", "O44090A4.TIF", "O44090A5.TIF",
          "O44090B1.TIF", "O44090B2.TIF", "O44090B3.TIF", "O44090B4.TIF", "O44090B5.TIF",
          "O44090A6.TIF", "O44090C1.TIF", "O44088A1.TIF", "P44089A8.TIF"});
  write_work("ELEVEN.DGT",
             dgt_header(693000, 4878000, 745000, 4900000) + dgt_record(0, 8) + dgt_record(3, 0));
  plan_sheet_boundaries(1, 11);
  plan(2, "ELEVEN.VRN", raster_block(raster(9023, 21326, 4900000, 4878000, 693000, 745000)));
  plan_leftovers(2);
  auto result = run({"eleven", "eleven", "e:", "27", "E", "Y", "0"});  // drive as typed
  expect_run("eleven_sheets", result, 3, {"ELEVEN.DGT", "ELEVEN.VRN", "vorn.vrc"});
}

// Datum 83: the area starts 52 m north of a sheet's north edge in NAD83 but
// 160 m south of it in NAD27, so that sheet is imported too, and the sheet
// windows, moved by the datum shift, cover the whole area.
TEST_F(MorvikPipeline, Datum83SearchesAndWindowsInNad27) {
  sheets({"O44093A1.TIF", "O44093B1.TIF", "O44093A2.TIF", "O44093C1.TIF"});
  const double x_min = 492000, y_min = 4885600, x_max = 498000, y_max = 4890000;
  write_work("EDGE.DGT", dgt_header(x_min, y_min, x_max, y_max));
  plan_sheet_boundaries(1, 2);
  RasterHeader even = raster(1805, 2460, 4889788, 4885388, 492015, 498015);
  plan(2, "EDGE.VRN", raster_block(even));
  plan_leftovers(2);
  plan(3, "EDGE.VRN", raster_block(even));
  plan(4, "EDGE.GIS", "gis");
  auto result = run({"edge", "edge", "E", "83", "g", "N", "0"});
  expect_run("datum83_windows", result, 4, {"EDGE.DGT", "EDGE.GIS", "vorn.vrc"});

  std::vector<WindowBox> windows = sheet_windows(recorded(2));
  ASSERT_EQ(windows.size(), 2u);
  WindowBox cover = windows[0];
  for (const WindowBox& w : windows) {
    cover.top = std::max(cover.top, w.top);
    cover.bottom = std::min(cover.bottom, w.bottom);
    cover.left = std::min(cover.left, w.left);
    cover.right = std::max(cover.right, w.right);
  }
  EXPECT_LE(cover.bottom + 212, y_min);
  EXPECT_GE(cover.top + 212, y_max);
  EXPECT_LE(cover.left - 15, x_min);
  EXPECT_GE(cover.right - 15, x_max);
}

// Datum 83 with shortened northings, a shape boundary, a 20 m buffer, the
// clip and the TIFF export: the second head block carries both corrections,
// and the buffer window lies in the boundary's own frame.
TEST_F(MorvikPipeline, Datum83ShortenedShapeClippedToTiff) {
  sheets({"O44093A1.TIF", "O44093B1.TIF"});
  write_work("AREA.SHP", "shape");
  plan(1, "AREA.DGT", dgt_header(492000, 174000, 498000, 180000) + dgt_record(0, 4));
  plan_sheet_boundaries(2, 1);
  plan(3, "AREA.VRN", raster_block(raster(2477, 2478, 4879808, 4873768, 491995, 498035)));
  plan_leftovers(3);
  plan(5, "AREA.TIF", "tiff");
  auto result = run({"AREA.SHP", "area", "E", "83", "T", "y", "20"});
  expect_run("datum83_shortened", result, 5, {"AREA.DGT", "AREA.SHP", "AREA.TIF", "vorn.vrc"});
}

}  // namespace
}  // namespace vorn::morvik::test_run
