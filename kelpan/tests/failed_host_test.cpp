// A host run that fails (killed, crashed, status 2) at each of KELPAN's three
// runs: the run stops there with its message and exit status 1, writes no
// later script, and the previous result is back byte for byte. A completed
// run replaces it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelpan/tests/kelpan_fixture.hpp"
#include "testsupport/previous_result.hpp"
#include "testsupport/recording_host.hpp"

namespace vorn::kelpan {
namespace {

using test::Box;
using test::KelpanTree;

const std::vector<std::string> kScripts = {"vorndoq1.vrc", "vorndoq2.vrc", "vorndoq3.vrc"};

// One quarter quad under the area, and the files each host run leaves on the
// way to a result of `type`; the failing run leaves half-made ones too.
void prepare_request(const KelpanTree& tree, char type, int failing_run) {
  const Box box = test::quarter_box("3535", "NE");
  const int32_t cx = (box.west + box.east) / 2, cy = (box.south + box.north) / 2;
  const Box area = {cx - 500, cy - 500, cx + 500, cy + 500};
  tree.put("PARK.DGT", test::dgt_text(area.west, area.south, area.east, area.north));
  tree.put_quarter_quad("data", test::quad_base_name("3535") + ".NEH", box);
  const std::string raster =
      test::consistent_raster(area.west, area.south, area.east, area.north, 2);
  tree.plan(1, "t$1.vrn", raster);
  tree.plan(2, "OUT.VRN", raster);
  if (type == 'T') {
    tree.plan(3, "OUT.TIF", "new tiff");
    tree.plan(3, "OUT.TFW", "new world file");
  }
  if (type == 'G') {
    tree.plan(3, "OUT.GIS", "new erdas");
    tree.plan(3, "OUT.TRL", "new trailer");
  }
  if (failing_run == 2) tree.plan(2, "OUT.VRN", "half");
  if (failing_run == 3 && type == 'T') tree.plan(3, "OUT.TIF", "half");
  if (failing_run == 3 && type == 'G') tree.plan(3, "OUT.GIS", "half");
}

TEST(FailedHost, EachRunOfEachOutputTypeKeepsThePreviousResult) {
  for (char type : {'E', 'G', 'T'}) {
    for (int run = 1; run <= 3; ++run) {
      for (const vorn::test::HostFailure& failure : vorn::test::host_failures()) {
        SCOPED_TRACE(std::string(1, type) + " run " + std::to_string(run) + " " + failure.plan);
        KelpanTree tree;
        prepare_request(tree, type, run);
        const auto previous = vorn::test::put_previous_result(tree.work(), "OUT");
        // The host was writing the result when it failed.
        tree.plan(run, run == 2 ? "OUT.VRN.$$$" : "OUT.TIF.$$$", "half");
        vorn::test::plan_host_end(tree.host(), run, failure.plan);
        const auto result = tree.run({"PARK", "OUT", "data", "2", "83", std::string(1, type), "N"});
        EXPECT_EQ(result.exit_code, 1);
        const std::string end = vorn::test::failed_host_ending(
            kScripts[static_cast<size_t>(run - 1)], failure.cause, false);
        ASSERT_GE(result.out.size(), end.size());
        EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
        EXPECT_EQ(tree.host_runs(), run);
        // No later script is written.
        for (size_t later = static_cast<size_t>(run); later < kScripts.size(); ++later)
          EXPECT_FALSE(test::file_exists(tree.work(kScripts[later]))) << kScripts[later];
        vorn::test::expect_previous_result(tree.work(), previous);
      }
    }
  }
}

// The boundary conversion of a DXF boundary is a host run of its own.
TEST(FailedHost, TheBoundaryConversionKeepsThePreviousResult) {
  for (const vorn::test::HostFailure& failure : vorn::test::host_failures()) {
    SCOPED_TRACE(failure.plan);
    KelpanTree tree;
    tree.put("PARK.DXF", "dxf");
    const auto previous = vorn::test::put_previous_result(tree.work(), "OUT");
    vorn::test::plan_host_end(tree.host(), 1, failure.plan);
    const auto result = tree.run({"PARK", "OUT", "data", "2", "83", "T", "Y"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string end = vorn::test::failed_host_ending("vorn.vrc", failure.cause, false);
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(tree.host_runs(), 1);
    vorn::test::expect_previous_result(tree.work(), previous);
  }
}

// Status 1 is a failed command in a script that ran to its end: the run goes
// on and completes.
TEST(FailedHost, StatusOneGoesOn) {
  KelpanTree tree;
  prepare_request(tree, 'T', 0);
  for (int run = 1; run <= 3; ++run) vorn::test::plan_host_end(tree.host(), run, "exit 1");
  const auto result = tree.run({"PARK", "OUT", "data", "2", "83", "T", "N"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(tree.host_runs(), 3);
  EXPECT_EQ(test::read_file(tree.work("OUT.TIF")), "new tiff");
}

// A last run that ends with status 1 and no result (its mosaic or export
// failed) is not a completed run: it stops with the result it did not make,
// and the previous result stays.
TEST(FailedHost, ALastRunThatMakesNoResultKeepsThePreviousResult) {
  const std::vector<std::pair<char, std::string>> cases = {
      {'E', "OUT.VRN"}, {'G', "OUT.GIS"}, {'T', "OUT.TIF"}};
  for (const auto& [type, made] : cases) {
    SCOPED_TRACE(made);
    KelpanTree tree;
    prepare_request(tree, type, 0);
    vorn::test::write_file(tree.host("plan/delete-3.txt"), made + "\n");
    vorn::test::plan_host_end(tree.host(), 3, "exit 1");
    const auto previous = vorn::test::put_previous_result(tree.work(), "OUT");
    const auto result = tree.run({"PARK", "OUT", "data", "2", "83", std::string(1, type), "N"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string end =
        vorn::test::failed_host_ending("vorndoq3.vrc", made + " was not made", false);
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(tree.host_runs(), 3);
    vorn::test::expect_previous_result(tree.work(), previous);
  }
}

struct Replaced {
  char type;
  std::vector<std::string> new_files;  // name, then contents
  std::vector<std::string> untouched;  // of the previous result
  std::vector<std::string> gone;
};

TEST(FailedHost, ACompletedRunReplacesThePreviousResult) {
  const std::vector<Replaced> cases = {
      {'E', {}, {"OUT.TIF", "OUT.TFW", "OUT.GIS", "OUT.TRL"}, {}},
      {'G',
       {"OUT.GIS", "new erdas", "OUT.TRL", "new trailer"},
       {"OUT.TIF", "OUT.TFW"},
       {"OUT.VRN"}},
      {'T',
       {"OUT.TIF", "new tiff", "OUT.TFW", "new world file"},
       {"OUT.GIS", "OUT.TRL"},
       {"OUT.VRN"}},
  };
  for (const Replaced& c : cases) {
    SCOPED_TRACE(std::string(1, c.type));
    KelpanTree tree;
    prepare_request(tree, c.type, 0);
    const auto previous = vorn::test::put_previous_result(tree.work(), "OUT");
    const auto result = tree.run({"PARK", "OUT", "data", "2", "83", std::string(1, c.type), "N"});
    EXPECT_EQ(result.exit_code, 0);
    if (c.type == 'E') {
      EXPECT_NE(test::read_file(tree.work("OUT.VRN")), previous.at("OUT.VRN"));
    }
    for (size_t i = 0; i < c.new_files.size(); i += 2)
      EXPECT_EQ(test::read_file(tree.work(c.new_files[i])), c.new_files[i + 1]);
    for (const std::string& name : c.untouched)
      EXPECT_EQ(test::read_file(tree.work(name)), previous.at(name)) << name;
    for (const std::string& name : c.gone) EXPECT_FALSE(test::file_exists(tree.work(name))) << name;
    for (const std::string& name : test::list_dir(tree.work())) EXPECT_NE(name[0], '.') << name;
  }
}

// A fatal stop after the names were freed (the second run left no mosaic, so
// the clip's size check stops) puts the previous result back too.
TEST(FailedHost, FatalStopAfterTheFirstCleanUpKeepsThePreviousResult) {
  KelpanTree tree;
  prepare_request(tree, 'T', 0);
  vorn::test::write_file(tree.host("plan/delete-2.txt"), "OUT.VRN\n");
  const auto previous = vorn::test::put_previous_result(tree.work(), "OUT");
  const auto result = tree.run({"PARK", "OUT", "data", "2", "83", "T", "Y"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(tree.host_runs(), 2);
  vorn::test::expect_previous_result(tree.work(), previous);
}

}  // namespace
}  // namespace vorn::kelpan
