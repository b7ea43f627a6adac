// Whole KELPAN requests run as a process with the recording host: console
// output and the three scripts compared byte for byte with golden files, and
// the files a run leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "kelpan/tests/kelpan_fixture.hpp"
#include "testsupport/recording_host.hpp"

namespace vorn::kelpan {
namespace {

using test::Box;
using test::KelpanTree;

const std::string kGolden = "kelpan/tests/golden/";

struct Middle {
  int32_t x;
  int32_t y;
};

// The middle lines of a quad, where its quarter quads meet.
Middle middle(const std::string& quad) {
  const Box q = test::quad_box(quad);
  return {(q.west + q.east) / 2, (q.south + q.north) / 2};
}

Box intersect(const Box& a, const Box& b) {
  return {std::max(a.west, b.west), std::max(a.south, b.south), std::min(a.east, b.east),
          std::min(a.north, b.north)};
}

std::string dgt(const Box& b) { return test::dgt_text(b.west, b.south, b.east, b.north); }

std::string raster(const Box& b, int cell) {
  return test::consistent_raster(b.west, b.south, b.east, b.north, cell);
}

// The console and every script of the run against golden/<name>/, and the
// host's runs in order on the scripts named.
void expect_goldens(const KelpanTree& tree, const vorn::test::ProcessResult& result,
                    const std::string& name, const std::vector<std::string>& scripts) {
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  test::expect_golden(kGolden + name + "/console.txt", result.out);
  ASSERT_EQ(tree.host_runs(), static_cast<int>(scripts.size()));
  for (size_t i = 0; i < scripts.size(); ++i) {
    const std::string text = test::read_file(tree.work(scripts[i]));
    test::expect_golden(kGolden + name + "/" + scripts[i], text);
    EXPECT_EQ(tree.recorded_script(static_cast<int>(i + 1)), text) << scripts[i];
    EXPECT_EQ(vorn::test::recorded_arguments(tree.host(), static_cast<int>(i + 1)),
              scripts[i] + "\n");
  }
}

const std::vector<std::string> kImageScripts = {"vorndoq1.vrc", "vorndoq2.vrc", "vorndoq3.vrc"};

TEST(Pipeline, FourQuarterQuadsFromThreePlacesInOneQuad) {
  KelpanTree tree;
  const Middle m = middle("3535");
  const Box area = {m.x - 1500, m.y - 400, m.x + 700, m.y + 2000};
  tree.put("PARK.DGT", dgt(area));
  const std::string base = test::quad_base_name("3535");
  ASSERT_EQ(base, "O4509257");
  tree.put_quarter_quad("data", base + ".NEH", test::quarter_box("3535", "NE"));
  tree.put_quarter_quad("first", base + ".NWH", test::quarter_box("3535", "NW"));
  // Header in DOQSRC, image in the data directory.
  tree.put_quarter_quad("src", base + ".SEH", test::quarter_box("3535", "SE"), 15, false);
  tree.put("data/" + base + ".SEC", "image");
  tree.put_quarter_quad("data", base + ".SWH", test::quarter_box("3535", "SW"));
  // Left by an earlier run.
  tree.put("tmp$wind.vrn", "old");
  tree.put("tmp$qq.lst", "old");
  tree.put("t$4.vrn", "old");

  // Sizes: NW 1680000, NE 840000, SW 400000, SE 200000: t$1 to t$4 in that order.
  const char* order[] = {"NW", "NE", "SW", "SE"};
  for (int i = 0; i < 4; ++i) {
    const Box b = intersect(area, test::quarter_box("3535", order[i]));
    tree.plan(1, "t$" + std::to_string(i + 1) + ".vrn", raster(b, 2));
  }
  // t$3 is one row short of its extent: it gets a head block.
  const Box sw = intersect(area, test::quarter_box("3535", "SW"));
  tree.plan(1, "t$3.vrn", test::raster_text(1, 250, 1, 801, sw.north, sw.south, sw.west, sw.east));
  tree.plan(2, "OUT.VRN", raster(area, 2));

  const auto result = tree.run({"PARK", "out", "data", "2", "83", "E", "N"},
                               {{"DOQFIRST", "first"}, {"DOQSRC", "src"}});
  expect_goldens(tree, result, "four_quarter_quads", kImageScripts);
  EXPECT_EQ(test::list_dir(tree.work()),
            (std::vector<std::string>{"OUT.VRN", "PARK.DGT", "data", "first", "src", "vorndoq1.vrc",
                                      "vorndoq2.vrc", "vorndoq3.vrc"}));
}

TEST(Pipeline, ZoneFourteenQuarterQuadAtOneMetreToErdas) {
  KelpanTree tree;
  const Box box = test::quarter_box("3503", "NE");
  const int32_t cx = (box.west + box.east) / 2, cy = (box.south + box.north) / 2;
  const Box area = {cx - 500, cy - 500, cx + 500, cy + 500};
  tree.put("PARK.DGT", dgt(area));
  const std::string base = test::quad_base_name("3503");
  ASSERT_EQ(base, "O4509657");
  tree.put_quarter_quad("data", base + ".NEH", box, 14);
  tree.plan(1, "t$1.vrn", raster(area, 1));
  tree.plan(2, "OUT.VRN", raster(area, 1));
  tree.plan(3, "OUT.GIS", "erdas");

  const auto result = tree.run({"PARK", "OUT", "data", "1", "27", "G", "N", "N"});
  expect_goldens(tree, result, "zone14_cell1_erdas", kImageScripts);
  EXPECT_EQ(test::list_dir(tree.work()),
            (std::vector<std::string>{"OUT.GIS", "PARK.DGT", "data", "vorndoq1.vrc", "vorndoq2.vrc",
                                      "vorndoq3.vrc"}));
}

TEST(Pipeline, CoveredSliversDroppedClipWithBufferToTiff) {
  KelpanTree tree;
  const Middle m = middle("3535");
  // With the 10 m buffer the area's south edge lies 50 m below the quad's
  // middle line, inside the northern quarter quads' 100 m overlap.
  const Box area = {m.x - 1500, m.y - 50, m.x + 700, m.y + 2000};
  tree.put("PARK.DGT", dgt({area.west + 10, area.south + 10, area.east - 10, area.north - 10}));
  const std::string base = test::quad_base_name("3535");
  for (const char* q : {"NE", "NW", "SE", "SW"})
    tree.put_quarter_quad("data", base + "." + q + "H", test::quarter_box("3535", q));
  tree.plan(1, "t$1.vrn", raster(intersect(area, test::quarter_box("3535", "NW")), 3));
  tree.plan(1, "t$2.vrn", raster(intersect(area, test::quarter_box("3535", "NE")), 3));
  // The rasterised boundary disagrees with its extent: a head block in the third script.
  tree.plan(1, "tmp$rast.vrn",
            test::raster_text(1, 684, 1, 734, area.north, area.south, area.west, area.east));
  tree.plan(2, "OUT.VRN", raster(area, 3));
  tree.plan(3, "OUT.TIF", "tiff");

  const auto result = tree.run({"PARK", "OUT", "data", "3", "83", "T", "Y", "Y", "10"});
  expect_goldens(tree, result, "slivers_clip_buffer_tiff", kImageScripts);
  EXPECT_EQ(test::list_dir(tree.work()),
            (std::vector<std::string>{"OUT.TIF", "PARK.DGT", "data", "vorndoq1.vrc", "vorndoq2.vrc",
                                      "vorndoq3.vrc"}));
}

// One quarter quad inside which the area lies, with the boundary given as a
// DXF or SHAPE file that the host converts first.
class ConvertedBoundary : public ::testing::Test {
 protected:
  ConvertedBoundary() {
    const Box box = test::quarter_box("3535", "NE");
    const int32_t cx = (box.west + box.east) / 2, cy = (box.south + box.north) / 2;
    area_ = {cx - 300, cy - 300, cx + 300, cy + 300};
    tree_.put_quarter_quad("data", "O4509257.NEH", box);
    tree_.plan(1, "PARK.DGT", dgt(area_));
    tree_.plan(2, "t$1.vrn", raster(area_, 2));
    tree_.plan(2, "tmp$rast.vrn", raster(area_, 2));
    tree_.plan(3, "OUT.VRN", raster(area_, 2));
  }
  KelpanTree tree_;
  Box area_;
};

TEST_F(ConvertedBoundary, DxfClipRasterisesTheConvertedDgt) {
  tree_.put("PARK.DXF", "dxf");
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "Y", "N"});
  expect_goldens(tree_, result, "dxf_clip",
                 {"vorn.vrc", "vorndoq1.vrc", "vorndoq2.vrc", "vorndoq3.vrc"});
  // The converted DGT is gone; the relabelled copy was made before it went.
  EXPECT_EQ(test::list_dir(tree_.work()),
            (std::vector<std::string>{"OUT.VRN", "PARK.DXF", "data", "vorn.vrc", "vorndoq1.vrc",
                                      "vorndoq2.vrc", "vorndoq3.vrc"}));
}

TEST_F(ConvertedBoundary, ShapeClipImportsTheShapeAtTheCellSize) {
  tree_.put("PARK.SHP", "shp");
  const auto result = tree_.run({"park.shp", "OUT", "data", "2", "83", "E", "Y", "N", "0"});
  expect_goldens(tree_, result, "shape_clip",
                 {"vorn.vrc", "vorndoq1.vrc", "vorndoq2.vrc", "vorndoq3.vrc"});
  EXPECT_EQ(test::list_dir(tree_.work()),
            (std::vector<std::string>{"OUT.VRN", "PARK.DGT", "PARK.SHP", "data", "vorn.vrc",
                                      "vorndoq1.vrc", "vorndoq2.vrc", "vorndoq3.vrc"}));
}

// A NAD27 boundary for a NAD83 result would be clipped some 200 m off: it is
// refused before the host converts it.
TEST_F(ConvertedBoundary, ShapeWhosePrjNamesAnotherDatumIsRefused) {
  tree_.put("PARK.SHP", "shp");
  tree_.put("park.prj",
            "PROJCS[\"NAD_1927_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_"
            "North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]]]]");
  const auto result = tree_.run({"PARK.SHP", "OUT", "data", "2", "83", "E", "Y", "N", "0"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "");
  test::expect_golden(kGolden + "shape_on_other_datum/console.txt", result.out);
  EXPECT_EQ(tree_.host_runs(), 0);
  // The output probe before it made the result's file, empty, as for any stop.
  EXPECT_EQ(test::list_dir(tree_.work()),
            (std::vector<std::string>{"OUT.VRN", "PARK.SHP", "data", "park.prj"}));
  EXPECT_EQ(test::read_file(tree_.work("OUT.VRN")), "");
}

// Every quarter quad of the quads in rows and columns [r0, r1] x [c0, c1].
void put_quarter_quads(const KelpanTree& tree, int r0, int r1, int c0, int c1) {
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const std::string id = (r < 10 ? "0" : "") + std::to_string(r * 100 + c);
      for (const char* q : {"NE", "NW", "SE", "SW"})
        tree.put_quarter_quad("data", test::quad_base_name(id) + "." + q + "H",
                              test::quarter_box(id, q));
    }
}

TEST(Pipeline, ThirtyQuarterQuadsShapeClipAtDoubleCellSize) {
  KelpanTree tree;
  const Box q = test::quad_box("3535");
  // 25 km x 38 km, six by six quarter quads: 19,000 cells high, so the
  // shape is rasterised at 4 m and resampled.
  const Box area = {q.west + 2000, q.south + 1000, q.west + 27000, q.south + 39000};
  tree.put("PARK.SHP", "shp");
  tree.plan(1, "PARK.DGT", dgt(area));
  put_quarter_quads(tree, 31, 36, 34, 38);
  for (int i = 1; i <= 60; ++i)
    tree.plan(2, "t$" + std::to_string(i) + ".vrn", raster({0, 0, 2000, 2000}, 2));
  tree.plan(2, "tmp$rast.vrn", raster(area, 2));
  tree.plan(3, "OUT.VRN", raster(area, 2));

  const auto result = tree.run({"PARK.SHP", "OUT", "data", "2", "83", "E", "Y", "N", "20"});
  expect_goldens(tree, result, "thirty_quarter_quads",
                 {"vorn.vrc", "vorndoq1.vrc", "vorndoq2.vrc", "vorndoq3.vrc"});
  EXPECT_FALSE(test::file_exists(tree.work("t$1.vrn")));
}

// Quarter quads overlapping a 34 km x 55 km area, only the first `count` of
// them on disk: the sliver step runs below 50 entries only.
void run_with_quarter_quads(int count, bool sliver_step) {
  KelpanTree tree;
  const Box q = test::quad_box("3535");
  const Box area = {q.west + 1000, q.south - 40000, q.west + 35000, q.south + 15000};
  tree.put("PARK.DGT", dgt(area));
  int made = 0;
  for (int r = 32; r <= 40 && made < count; ++r)
    for (int c = 35; c <= 39 && made < count; ++c) {
      const std::string id = std::to_string(r * 100 + c);
      for (const char* quarter : {"NE", "NW", "SE", "SW"}) {
        const Box b = test::quarter_box(id, quarter);
        const Box o = intersect(b, area);
        if (o.west > o.east || o.south > o.north || made >= count) continue;
        tree.put_quarter_quad("data", test::quad_base_name(id) + "." + quarter + "H", b);
        ++made;
      }
    }
  ASSERT_EQ(made, count);
  const auto result = tree.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(
      result.out.find("getting rid of unneeded enclosed sliver quads...") != std::string::npos,
      sliver_step);
  EXPECT_EQ(result.out.find("Bounding Box: ") != std::string::npos, sliver_step);
  EXPECT_NE(result.out.find("Sorting by Size:\n"), std::string::npos);
  // No rasters were planned: the size check of the second script stops.
  const std::string end =
      "\nFatal Error in verify_file_size for VORN file=t$1.vrn\n\nPress ENTER to continue...";
  ASSERT_GE(result.out.size(), end.size());
  EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
}

TEST(Pipeline, SliverStepRunsWithFortyNineQuarterQuads) { run_with_quarter_quads(49, true); }
TEST(Pipeline, SliverStepSkippedWithFiftyQuarterQuads) { run_with_quarter_quads(50, false); }

}  // namespace
}  // namespace vorn::kelpan
