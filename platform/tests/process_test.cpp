// Starting a program: the one argument reaches it unchanged, no shell between.
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/recording_host.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::read_file;
using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

namespace fs = std::filesystem;

class RunProgram : public ::testing::Test {
 protected:
  RunProgram() {
    test::install_recording_host(tmp_ / "Host");
    fs::create_directories(tmp_ / "work");
  }
  std::string argv_of_run(int n) { return test::recorded_arguments(tmp_ / "Host", n); }
  TempDir tmp_;
};

TEST_F(RunProgram, ArgumentWithDollarAndBlanksArrivesUnchanged) {
  ScopedCwd cwd(tmp_ / "work");
  const char* arguments[] = {"vorn.vrc", "t$1.vrn", "my script $HOME.vrc", "a;b|c`d`*",
                             "'q' \"r\""};
  int n = 0;
  for (const char* arg : arguments) {
    ++n;
    EXPECT_EQ(run_program(tmp_ / "HOST/VORN.EXE", arg), 0) << arg;
    EXPECT_EQ(argv_of_run(n), std::string(arg) + "\n") << arg;
  }
}

TEST_F(RunProgram, RunsInTheCurrentDirectoryThroughADosPath) {
  ScopedEnv drive("VORN_DRIVE_C", tmp_.path());
  test::plan_host_file(tmp_ / "Host", 1, "made.vrn", "raster");
  ScopedCwd cwd(tmp_ / "work");
  EXPECT_EQ(run_program("C:\\HOST\\vorn.exe", "vorndoq1.vrc"), 0);
  EXPECT_EQ(argv_of_run(1), "vorndoq1.vrc\n");
  EXPECT_EQ(read_file(tmp_ / "work/made.vrn"), "raster");
}

TEST_F(RunProgram, ReturnsTheExitStatus) {
  EXPECT_EQ(run_program("/bin/false", "x"), 1);
  EXPECT_EQ(run_program("/bin/true", "x"), 0);
}

TEST_F(RunProgram, MissingProgramGivesMinusOne) {
  EXPECT_EQ(run_program(tmp_ / "Host/missing.exe", "vorn.vrc"), -1);
  EXPECT_EQ(run_program(tmp_ / "NoDir/vorn.exe", "vorn.vrc"), -1);
  EXPECT_EQ(run_program(tmp_ / "Host", "vorn.vrc"), -1);  // a directory
}

TEST(EnvironmentValue, UnsetIsEmpty) {
  ScopedEnv unset("VORN_TEST_UNSET", "", true);
  ScopedEnv set("VORN_TEST_SET", "D:\\GIS\\DEVICES");
  EXPECT_EQ(environment_value("VORN_TEST_UNSET"), "");
  EXPECT_EQ(environment_value("VORN_TEST_SET"), "D:\\GIS\\DEVICES");
}

}  // namespace
}  // namespace vorn
