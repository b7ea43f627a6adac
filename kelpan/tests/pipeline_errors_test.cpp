// KELPAN requests that end early: missing images and rasters, bad headers,
// nothing selected, too many quarter quads; and where the data places are.
#include <gtest/gtest.h>

#include <filesystem>

#include "kelpan/tests/kelpan_fixture.hpp"

namespace vorn::kelpan {
namespace {

using test::Box;
using test::KelpanTree;

std::string dgt(const Box& b) { return test::dgt_text(b.west, b.south, b.east, b.north); }

// The size test must come first: with a longer `end` the subtraction would wrap round and compare
// would throw.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One quarter quad (3535 north-east) with the area inside it.
class OneQuarterQuad : public ::testing::Test {
 protected:
  // The area is a 600 m square at the middle of the quarter, well away from the other three, so
  // only the north-east header can matter unless a test changes the area.
  OneQuarterQuad() {
    box_ = test::quarter_box("3535", "NE");
    const int32_t cx = (box_.west + box_.east) / 2, cy = (box_.south + box_.north) / 2;
    area_ = {cx - 300, cy - 300, cx + 300, cy + 300};
    tree_.put("PARK.DGT", dgt(area_));
    test::write_file(tree_.host("color/bw256.clr"), "x");
  }
  KelpanTree tree_;
  // Extent of the north-east quarter with its 100 m margin, from which the headers are made.
  Box box_;
  // Extent written to PARK.DGT; a test that changes it must write the file again.
  Box area_;
};

// The 180000 printed after the name is half of the area's 600 x 600 = 360000 square metres.
// image_file is blank because no entry came before this one.
TEST_F(OneQuarterQuad, ImageMissingBesideItsHeaderEndsAtOnce) {
  tree_.put_quarter_quad("data", "O4509257.NEH", box_, 15, false);
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(ends_with(
      result.out,
      "O4509257.NEH  180000\n\nHow did it get this far?\ntmpname=O4509257.NEC image_file=\n"))
      << result.out;
  // The run stops while the first script is being written, before the host is started.
  EXPECT_EQ(tree_.host_runs(), 0);
  // The first script stays unfinished.
  EXPECT_EQ(test::read_file(tree_.work("vorndoq1.vrc")),
            test::crlf({"Command: imp", "VORN7 file type: 1", "Import file type: 3",
                        "Enter CDROM drive letter, (CR if no CDROM): "}));
}

TEST_F(OneQuarterQuad, ImageReportNamesThePreviousEntrysImage) {
  // Two quarter quads; the second one's image is missing.
  const Box nw = test::quarter_box("3535", "NW");
  // Reaches 600 m into the north-west quarter while keeping the old east edge. The north-east part
  // is therefore the wider at equal height, so it sorts first and its image is the one named when
  // the north-west entry fails.
  area_ = {nw.east - 600, area_.south, area_.east, area_.north};
  tree_.put("PARK.DGT", dgt(area_));
  tree_.put_quarter_quad("data", "O4509257.NEH", box_);
  tree_.put_quarter_quad("data", "O4509257.NWH", nw, 15, false);
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_TRUE(
      ends_with(result.out,
                "\nHow did it get this far?\ntmpname=O4509257.NWC image_file=data\\O4509257.NEC\n"))
      << result.out;
}

// Header and image are both present, so the first script is completed and run. Nothing is planned
// for that run, which leaves t$1.vrn missing when its size is checked.
TEST_F(OneQuarterQuad, RasterMissingAtTheSizeCheckIsFatal) {
  tree_.put_quarter_quad("data", "O4509257.NEH", box_);
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(ends_with(
      result.out,
      "\nFatal Error in verify_file_size for VORN file=t$1.vrn\n\nPress ENTER to continue..."))
      << result.out;
  EXPECT_EQ(tree_.host_runs(), 1);
}

TEST_F(OneQuarterQuad, MosaicMissingAtTheClipSizeCheckIsFatal) {
  tree_.put_quarter_quad("data", "O4509257.NEH", box_);
  // 600 m at 2 m cells gives rows and columns 1 to 301 with the exact extent, so this raster gets
  // through the size check and the run goes on to the mosaic.
  tree_.plan(1, "t$1.vrn",
             test::consistent_raster(area_.west, area_.south, area_.east, area_.north, 2));
  // The clip argument is Y here, so the first host run also has to leave the rasterised boundary.
  tree_.plan(1, "tmp$rast.vrn",
             test::consistent_raster(area_.west, area_.south, area_.east, area_.north, 2));
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "Y"});
  // The mosaic step removed the probe's empty OUT.VRN and the host made none.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(ends_with(
      result.out,
      "\nFatal Error in verify_file_size for VORN file=OUT.VRN\n\nPress ENTER to continue..."))
      << result.out;
  EXPECT_EQ(tree_.host_runs(), 2);
}

// 100 bytes cannot fill the 128-byte raster header. Unlike a missing raster, this ends with exit
// code 100 and a message on stderr, without the ENTER prompt.
TEST_F(OneQuarterQuad, RasterShorterThanItsHeaderIsRuntimeError100) {
  tree_.put_quarter_quad("data", "O4509257.NEH", box_);
  tree_.plan(1, "t$1.vrn", std::string(100, '\0'));
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 100);
  // rfind from position 0 tests only how the text begins, so whatever follows the number is left
  // open.
  EXPECT_EQ(result.err.rfind("Runtime error 100", 0), 0u) << result.err;
  EXPECT_EQ(result.out.find("Press ENTER"), std::string::npos);
  EXPECT_EQ(tree_.host_runs(), 1);
}

// The quad is found to intersect and its four names are tried, but no "Reading File" line appears
// as none of the headers exists.
TEST_F(OneQuarterQuad, NoQuarterQuadOnDiskIsFatal) {
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.out,
            "Checking to see which Quads intersect, be patient...\n"
            "3535\n"
            "Checking Quarter Quads to see which ones intersect, be patient...\n"
            "O4509257.NEH\nO4509257.NWH\nO4509257.SEH\nO4509257.SWH\n"
            "\nNo Quarter Quads intesect with PARK\n\nPress ENTER to continue...");
}

TEST_F(OneQuarterQuad, BadHeaderIsWarnedAboutAndSkipped) {
  // The fields are built here rather than by put_quarter_quad so that one can be blanked before
  // the header text is made. No image is needed, as the entry is dropped at its header.
  auto fields =
      test::doq_fields(box_.north - box_.south, box_.east - box_.west, box_.west, box_.north);
  // Leaves six blanks in characters 145-150, which the warning shows as an empty pair of quotes.
  fields.rows = "";
  tree_.put("data/O4509257.NEH", test::doq_header_text(fields));
  // The newline answers the prompt of the warning. Input is not echoed into the captured output,
  // which is why the next name follows that prompt on the same line.
  const auto result = tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"}, {}, "\n");
  EXPECT_EQ(result.out,
            "Checking to see which Quads intersect, be patient...\n"
            "3535\n"
            "Checking Quarter Quads to see which ones intersect, be patient...\n"
            "O4509257.NEH\n"
            "Reading File: data\\O4509257.NEH\n"
            "\n"
            "Warning: ****** Header Record Error ******\n"
            "File Name: data\\O4509257.NEH\n"
            "Bad Field: rows (record 1, 145-150) \"\"\n"
            "The quarter quad will be skipped\n"
            "\n"
            "Press the ENTER key to continue...O4509257.NWH\nO4509257.SEH\nO4509257.SWH\n"
            "\nNo Quarter Quads intesect with PARK\n\nPress ENTER to continue...");
}

TEST_F(OneQuarterQuad, CleanUpBeforeTheScriptsRemovesAnEarlierRunsFiles) {
  tree_.put_quarter_quad("data", "O4509257.NEH", box_, 15,
                         false);  // ends while writing the first script
  // All but the last two names are expected to go; those two show where the clean-up ends.
  for (const char* name :
       {"t$1.vrn", "basefile.vrn", "tmp$rast.vrn", "tmp$resc.vrn", "tmp$clip.vrn", "tmp$wind.vrn",
        "tmp$buff.vrn", "tmp$zone.vrn", "tmp$str.vrn", "tmp$res.vrn", "tmp$dgt.dgt", "tmp$qq.lst",
        "t$2.vrn", "OUT.GIS"})
    tree_.put(name, "old");
  tree_.run({"PARK", "OUT", "data", "2", "83", "G", "N"});
  // t$2 is beyond this run's one quarter quad; OUT.GIS is not a temporary file;
  // OUT.VRN is the probe's empty file, put back as the run did not complete.
  EXPECT_EQ(test::list_dir(tree_.work()),
            (std::vector<std::string>{"OUT.GIS", "OUT.VRN", "PARK.DGT", "data", "t$2.vrn",
                                      "vorndoq1.vrc"}));
}

// With output type E the result is OUT.VRN itself. The contents are compared because the probe can
// leave an empty file of that name, so its mere existence would prove nothing.
TEST_F(OneQuarterQuad, OutputTypeERasterSurvivesTheFirstCleanUp) {
  tree_.put_quarter_quad("data", "O4509257.NEH", box_, 15, false);
  tree_.put("OUT.VRN", "previous");
  tree_.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(test::read_file(tree_.work("OUT.VRN")), "previous");
}

// header_dir is handed to put_quarter_quad and so is taken relative to work/. The values of
// VORN_DRIVE_ variables in `env` are relative to work/ too, until the test expands them.
struct PlaceCase {
  const char* what;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string header_dir;  // under the tree's root
  std::string reading;     // the path the console names
};

// OneQuarterQuad is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DataPlaces : public OneQuarterQuad, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DataPlaces, HeaderIsFoundWhereTheSettingsSay) {
  const PlaceCase& c = GetParam();
  // A copy, since the parameter is const and the temporary tree's path is known only once the test
  // runs.
  std::map<std::string, std::string> env = c.env;
  // Drive variables get a full path, "cd" becoming <root>/work/cd. DOQFIRST and DOQSRC stay as
  // they are and resolve against work/, the run's current directory.
  for (auto& [k, v] : env)
    if (k.rfind("VORN_DRIVE_", 0) == 0) v = tree_.work(v);
  // Without an image each case stops right after its header is used, so no host files have to be
  // planned.
  tree_.put_quarter_quad(c.header_dir, "O4509257.NEH", box_, 15, false);
  const auto result = tree_.run(c.args, env);
  EXPECT_NE(result.out.find("\nReading File: " + c.reading + "\\O4509257.NEH\n"), std::string::npos)
      << result.out;
  // Shows that the header was accepted and the run got as far as looking for its image, not merely
  // that the path was printed.
  EXPECT_NE(result.out.find("How did it get this far?"), std::string::npos);
}

// The tenth argument stands for DOQFIRST and the eleventh for DOQSRC, and "#" leaves that place as
// the environment has it. Where a case passes "data", no header lies there, so finding one proves
// that the other place was searched. `what` becomes part of the test name, so it must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPlaces,
    ::testing::Values(PlaceCase{"drive_letter",
                                {"PARK", "OUT", "e", "2", "83", "E", "N"},
                                {{"VORN_DRIVE_E", "cd"}},
                                "cd/DATA",
                                "e:\\DATA"},
                      PlaceCase{"trailing_backslash_removed",
                                {"PARK", "OUT", "D:\\DOQ\\", "2", "83", "E", "N"},
                                {{"VORN_DRIVE_D", "d"}},
                                "d/DOQ",
                                "D:\\DOQ"},
                      PlaceCase{"doqfirst_from_environment",
                                {"PARK", "OUT", "data", "2", "83", "E", "N"},
                                {{"DOQFIRST", "env1"}},
                                "env1",
                                "env1"},
                      PlaceCase{"doqsrc_from_environment",
                                {"PARK", "OUT", "data", "2", "83", "E", "N"},
                                {{"DOQSRC", "env2"}},
                                "env2",
                                "env2"},
                      PlaceCase{"hash_keeps_the_environment",
                                {"PARK", "OUT", "data", "2", "83", "E", "N", "Y", "0", "#", "#"},
                                {{"DOQFIRST", "env1"}},
                                "env1",
                                "env1"},
                      PlaceCase{"argument_replaces_doqfirst",
                                {"PARK", "OUT", "data", "2", "83", "E", "N", "Y", "0", "arg1"},
                                {{"DOQFIRST", "env1"}},
                                "arg1",
                                "arg1"},
                      PlaceCase{"argument_replaces_doqsrc",
                                {"PARK", "OUT", "data", "2", "83", "E", "N", "Y", "0", "#", "arg2"},
                                {{"DOQSRC", "env2"}},
                                "arg2",
                                "arg2"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(QuarterQuadLimit, MoreThan999QualifyingIsFatal) {
  KelpanTree tree;
  // 250 km x 200 km at 10 m cells, inside zone 15's longitudes: some 390 quads.
  const Box area = {300000, 4900000, 550000, 5100000};
  tree.put("PARK.DGT", dgt(area));
  test::write_file(tree.host("color/bw256.clr"), "x");
  // One header for every candidate, lying inside the area.
  const Box inside = {400000, 5000000, 406000, 5007000};
  tree.put_quarter_quad("data", "ONE.NEH", inside, 15, false);
  int links = 0;
  for (int r = 1; r <= 48; ++r)
    for (int c = 1; c <= 63; ++c) {
      // Row and column make a four-digit id: row 5, column 7 is 507, padded to "0507".
      const std::string id = (r < 10 ? "0" : "") + std::to_string(r * 100 + c);
      const Box q = test::quad_box(id);
      // Only quads wholly outside are passed over; one that just touches the area's edge is kept.
      // The count has to equal the program's own, as it appears in the expected message.
      if (q.east < area.west || q.west > area.east || q.north < area.south || q.south > area.north)
        continue;
      for (const char* suffix : {".NEH", ".NWH", ".SEH", ".SWH"}) {
        // The target is relative to the link's own directory, data/. Since each link leads to a
        // header lying inside the area, every quarter qualifies, even one whose true position is
        // outside.
        std::filesystem::create_symlink("ONE.NEH",
                                        tree.work("data/" + test::quad_base_name(id) + suffix));
        ++links;
      }
    }
  // Checks the test's own premise: some 390 quads with four links each give about 1560, well over
  // 999.
  ASSERT_GT(links, 1000);
  const auto result = tree.run({"PARK", "OUT", "data", "10", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(
      ends_with(result.out, "\nAborting, " + std::to_string(links) +
                                " Quarter Quads intersect, the most that can be used is 999\n\n"
                                "Press ENTER to continue..."))
      << result.out.substr(result.out.size() > 300 ? result.out.size() - 300 : 0);
  // The limit is applied before the host is started for the first time.
  EXPECT_EQ(tree.host_runs(), 0);
}

}  // namespace
}  // namespace vorn::kelpan
