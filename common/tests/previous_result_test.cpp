// The previous result moved aside while a run makes the new one: put back
// when the run fails, removed when it completes.
#include "common/previous_result.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "kelpan/kelpan_profile.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::list_dir;
using test::read_file;
using test::write_file;

class PreviousResult : public ::testing::Test {
 protected:
  PreviousResult() : cwd_(dir_.path()) {}
  std::vector<std::string> listing() const { return list_dir(dir_.path()); }

  test::TempDir dir_;
  test::ScopedCwd cwd_;
  std::ostringstream out_;
  std::istringstream in_;
  Console console_{out_, in_, false};
  RunState state_{kelpan::profile, console_};
};

TEST_F(PreviousResult, FreedNameHidesTheFileUntilTheRunEnds) {
  write_file(dir_ / "out.tif", "old tiff");
  free_result_name(state_, "OUT.TIF");
  ASSERT_EQ(listing().size(), 1u);
  EXPECT_EQ(listing()[0].rfind(".out.tif.kept-", 0), 0u) << listing()[0];
  EXPECT_EQ(out_.str(), "");
}

TEST_F(PreviousResult, FailedRunPutsEveryNameBack) {
  write_file(dir_ / "out.tif", "old tiff");
  write_file(dir_ / "OUT.VRN", "old raster");
  free_result_name(state_, "OUT.TIF");
  free_result_name(state_, "OUT.VRN");
  free_result_name(state_, "OUT.TFW");  // held nothing
  // What the failed run left under the names.
  write_file(dir_ / "OUT.TIF", "half");
  write_file(dir_ / "OUT.TFW", "half");
  write_file(dir_ / "OUT.VRN", "new");
  free_result_name(state_, "OUT.VRN");  // this run's own file: deleted
  write_file(dir_ / "OUT.VRN", "newer");
  restore_previous_result(state_);
  EXPECT_EQ(listing(), (std::vector<std::string>{"OUT.VRN", "out.tif"}));
  EXPECT_EQ(read_file(dir_ / "out.tif"), "old tiff");
  EXPECT_EQ(read_file(dir_ / "OUT.VRN"), "old raster");
  EXPECT_TRUE(state_.previous_result.empty());
}

TEST_F(PreviousResult, CompletedRunDropsTheMovedFiles) {
  write_file(dir_ / "OUT.GIS", "old");
  free_result_name(state_, "OUT.GIS");
  write_file(dir_ / "OUT.GIS", "new");
  drop_previous_result(state_);
  EXPECT_EQ(listing(), (std::vector<std::string>{"OUT.GIS"}));
  EXPECT_EQ(read_file(dir_ / "OUT.GIS"), "new");
  // Nothing is left to restore afterwards.
  restore_previous_result(state_);
  EXPECT_EQ(read_file(dir_ / "OUT.GIS"), "new");
}

TEST_F(PreviousResult, AnEarlierMovedFileIsNeverReplaced) {
  // Left by a run of this process id that never ended.
  write_file(dir_ / "OUT.VRN", "old");
  free_result_name(state_, "OUT.VRN");
  const std::string first = listing()[0];
  write_file(dir_ / "OUT.VRN", "other");
  RunState second(kelpan::profile, console_);
  free_result_name(second, "OUT.VRN");
  EXPECT_EQ(listing().size(), 2u);
  EXPECT_EQ(read_file(dir_ / first), "old");
  restore_previous_result(second);
  EXPECT_EQ(read_file(dir_ / "OUT.VRN"), "other");
  restore_previous_result(state_);
  EXPECT_EQ(read_file(dir_ / "OUT.VRN"), "old");
  EXPECT_EQ(listing().size(), 1u);
}

}  // namespace
}  // namespace vorn
