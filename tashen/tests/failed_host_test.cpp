// A host run that fails (killed, crashed, status 2) at each of TASHEN's runs,
// the boundary conversion and the main run: the run stops there with its
// message and exit status 1, and the previous result is back byte for byte.
// A completed run replaces it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport/previous_result.hpp"
#include "testsupport/recording_host.hpp"
#include "testsupport/support.hpp"

namespace vorn::tashen {
namespace {

// A boundary DGT inside sheet 0105 at 1:24,000: the box, a line and a label.
std::string boundary_dgt() {
  std::string bytes(128, '\0');
  const double box[] = {231000.0, 5467700.0, 233000.0, 5469700.0};
  std::memcpy(bytes.data(), box, sizeof box);
  char head[14] = {};
  int16_t n = 4;
  std::memcpy(head + 12, &n, 2);
  bytes.append(head, sizeof head);
  bytes.append(16, '\x01');
  return bytes;
}

class TashenFailedHost : public ::testing::Test {
 protected:
  // The DXF boundary is converted by run 1; the main run is run 2.
  void prepare(int failing_run) {
    for (const char* d : {"work", "first/DRG/Q024K/q0105", "cd"}) test::make_dirs(root_ / d);
    test::install_recording_host(host());
    test::write_file(root_ / "first/DRG/Q024K/q0105/DRGNCIM3.TIF", "");
    test::write_file(root_ / "work/AREA.DXF", "boundary");
    test::plan_host_file(host(), 1, "AREA.DGT", boundary_dgt());
    test::plan_host_file(host(), 2, "OUT.VRN", "new raster");
    test::plan_host_file(host(), 2, "OUT.TIF", failing_run == 2 ? "half" : "new tiff");
    test::plan_host_file(host(), 2, "OUT.TFW", "new world file");
  }
  test::ProcessResult run() {
    const std::map<std::string, std::string> env = {
        {"CGIPATH", "H:\\DEVICES"},        {"VORN_DRIVE_H", root_ / "host"},
        {"VORN_DRIVE_F", root_ / "first"}, {"VORN_DRIVE_E", root_ / "cd"},
        {"DRGFIRST", "F:\\DRG"},           {"DRGSRC", "E:"}};
    return test::run_process({test::built_program("tashen/tashen"), "AREA", "OUT", "N", "0"},
                             work(), env, "\n");
  }
  std::string work() const { return root_ / "work"; }
  std::string host() const { return root_ / "host"; }

  test::TempDir root_;
};

TEST_F(TashenFailedHost, EachRunKeepsThePreviousResult) {
  for (int run_number = 1; run_number <= 2; ++run_number) {
    for (const test::HostFailure& failure : test::host_failures()) {
      SCOPED_TRACE("run " + std::to_string(run_number) + ", " + failure.plan);
      std::filesystem::remove_all(root_.path());
      prepare(run_number);
      const auto previous = test::put_previous_result(work(), "OUT");
      // The host was writing the result when it failed.
      test::plan_host_file(host(), run_number, "OUT.TIF.$$$", "half");
      test::plan_host_end(host(), run_number, failure.plan);
      const auto result = run();
      EXPECT_EQ(result.exit_code, 1);
      const std::string end = test::failed_host_ending("vorn.vrc", failure.cause, false);
      ASSERT_GE(result.out.size(), end.size());
      EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
      EXPECT_EQ(test::recorded_host_runs(host()), run_number);
      test::expect_previous_result(work(), previous);
    }
  }
}

// Before, a main run that ended with status 1 and no TIFF (one unreadable
// sheet fails the mosaic) exited 0 with the previous result deleted.
TEST_F(TashenFailedHost, AMainRunThatMakesNoTiffKeepsThePreviousResult) {
  prepare(0);
  test::write_file(host() + "/plan/delete-2.txt", "OUT.TIF\nOUT.TFW\n");
  test::plan_host_end(host(), 2, "exit 1");
  const auto previous = test::put_previous_result(work(), "OUT");
  const auto result = run();
  EXPECT_EQ(result.exit_code, 1);
  const std::string end = test::failed_host_ending("vorn.vrc", "OUT.TIF was not made", false);
  ASSERT_GE(result.out.size(), end.size());
  EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
  EXPECT_EQ(test::recorded_host_runs(host()), 2);
  test::expect_previous_result(work(), previous);
}

TEST_F(TashenFailedHost, ACompletedRunReplacesThePreviousResult) {
  prepare(0);
  const auto previous = test::put_previous_result(work(), "OUT");
  const auto result = run();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(test::read_file(work() + "/OUT.TIF"), "new tiff");
  EXPECT_EQ(test::read_file(work() + "/OUT.TFW"), "new world file");
  EXPECT_FALSE(test::file_exists(work() + "/OUT.VRN"));
  EXPECT_EQ(test::read_file(work() + "/OUT.GIS"), previous.at("OUT.GIS"));
  EXPECT_EQ(test::read_file(work() + "/OUT.TRL"), previous.at("OUT.TRL"));
  for (const std::string& name : test::list_dir(work())) EXPECT_NE(name[0], '.') << name;
}

}  // namespace
}  // namespace vorn::tashen
