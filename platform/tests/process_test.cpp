// Starting a program: the one argument reaches it unchanged, no shell between.
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <vector>

#include "testsupport/recording_host.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::read_file;
using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so each one gets its own tmp_ tree and its runs count
// from 1 again.
class RunProgram : public ::testing::Test {
 protected:
  // tmp_ is already constructed here although it is declared below. The work directory lies apart
  // from Host, so the caller's directory and the program's own can be told apart.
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
    // The directory was made as Host, so this path leads to the program only if case is ignored on
    // the way.
    EXPECT_TRUE(run_program(tmp_ / "HOST/VORN.EXE", arg).exited_with(0)) << arg;
    // Comparing the whole record shows a changed or split argument: a shell given it unquoted
    // would turn t$1.vrn into t.vrn and cut "my script $HOME.vrc" at the blank.
    EXPECT_EQ(argv_of_run(n), std::string(arg) + "\n") << arg;
  }
}

TEST_F(RunProgram, RunsInTheCurrentDirectoryThroughADosPath) {
  // With drive C mapped to tmp_, C:\HOST\vorn.exe stands for vorn.exe in tmp_/Host.
  ScopedEnv drive("VORN_DRIVE_C", tmp_.path());
  // The planned file has a bare name, so finding it under work shows which directory the program
  // ran in.
  test::plan_host_file(tmp_ / "Host", 1, "made.vrn", "raster");
  ScopedCwd cwd(tmp_ / "work");
  EXPECT_TRUE(run_program("C:\\HOST\\vorn.exe", "vorndoq1.vrc").exited_with(0));
  EXPECT_EQ(argv_of_run(1), "vorndoq1.vrc\n");
  EXPECT_EQ(read_file(tmp_ / "work/made.vrn"), "raster");
}

struct EndCase {
  const char* plan;  // the host's end; "" for a normal end
  ProgramEnd::Kind kind;
  int value;  // status or signal
  const char* cause;
};

TEST_F(RunProgram, ReportsHowTheProgramEnded) {
  const std::vector<EndCase> cases = {
      {"", ProgramEnd::Kind::exited, 0, "exit status 0"},
      {"exit 1", ProgramEnd::Kind::exited, 1, "exit status 1"},
      {"exit 2", ProgramEnd::Kind::exited, 2, "exit status 2"},
      {"exit 255", ProgramEnd::Kind::exited, 255, "exit status 255"},
      {"signal 9", ProgramEnd::Kind::signalled, SIGKILL, "SIGKILL"},
      {"signal 11", ProgramEnd::Kind::signalled, SIGSEGV, "SIGSEGV"},
      {"signal 25", ProgramEnd::Kind::signalled, SIGXFSZ, "SIGXFSZ"},
      // The interrupt reaches this process too, which ignores it while it waits.
      {"interrupt", ProgramEnd::Kind::signalled, SIGINT, "SIGINT"},
  };
  ScopedCwd cwd(tmp_ / "work");
  int run = 0;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.plan);
    ++run;
    // Runs are counted even where no plan is written, which keeps plan and run paired: "signal 9"
    // is the fifth case and is planned for run 5.
    if (*c.plan != '\0') test::plan_host_end(tmp_ / "Host", run, c.plan);
    ProgramEnd end = run_program(tmp_ / "Host/vorn.exe", "vorn.vrc");
    EXPECT_EQ(end.kind, c.kind);
    EXPECT_EQ(c.kind == ProgramEnd::Kind::exited ? end.status : end.signal, c.value);
    EXPECT_EQ(end.cause(), c.cause);
  }
  // The interrupt handling is back as it was.
  struct sigaction now {};
  // A null new action makes sigaction read the current handler without changing it.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(RunProgram, MissingProgramIsNotStarted) {
  // Three causes of failure: no such file, no such directory, and a directory in place of a
  // program.
  for (const std::string& program :
       {tmp_ / "Host/missing.exe", tmp_ / "NoDir/vorn.exe", tmp_ / "Host"}) {
    ProgramEnd end = run_program(program, "vorn.vrc");
    EXPECT_EQ(end.kind, ProgramEnd::Kind::not_started) << program;
    EXPECT_NE(end.cause().find("it could not be started ("), std::string::npos) << end.cause();
  }
}

TEST(SignalName, NamedAndUnnamed) {
  EXPECT_EQ(signal_name(SIGBUS), "SIGBUS");
  EXPECT_EQ(signal_name(SIGTERM), "SIGTERM");
  // A number without a name falls back to its digits.
  EXPECT_EQ(signal_name(1000), "signal 1000");
}

TEST(EnvironmentValue, UnsetIsEmpty) {
  ScopedEnv unset("VORN_TEST_UNSET", "", true);
  ScopedEnv set("VORN_TEST_SET", "D:\\GIS\\DEVICES");
  EXPECT_EQ(environment_value("VORN_TEST_UNSET"), "");
  EXPECT_EQ(environment_value("VORN_TEST_SET"), "D:\\GIS\\DEVICES");
}

}  // namespace
}  // namespace vorn
