// Locating the host, the missing-host blocks, and scripts run on the
// recording test host.
#include "common/host_driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "common/frame.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/errors.hpp"
#include "tashen/tashen_profile.hpp"
#include "testsupport/recording_host.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::read_file;
using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

namespace fs = std::filesystem;

// Members are initialised in declaration order, so out and in must stay above console, which is
// built from them. Tests read what the code printed through out.
struct Captured {
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
};

// The program path comes from cutting CGIPATH to 61 characters, dropping the last seven whatever
// they spell, and appending vorn.exe. "D:\GIS\BIN" has 10 characters, so "D:\" is left. Seven
// characters or fewer leave an empty directory, and an unset or empty variable takes the default
// C:\VORN7\.
TEST(HostLocation, FromCgipath) {
  // The first 61 characters are "E:\" and the 58 A's, so the cut removes all of "\DEVICES" and the
  // seven dropped after it are A's. That leaves 54 characters.
  const std::string long_value = "E:\\" + std::string(58, 'A') + "\\DEVICES";  // 69 characters
  const struct {
    const char* what;
    bool set;
    std::string cgipath;
    std::string program;
  } cases[] = {
      {"unset", false, "", "C:\\VORN7\\vorn.exe"},
      {"empty", true, "", "C:\\VORN7\\vorn.exe"},
      {"usual", true, "D:\\GIS\\DEVICES", "D:\\GIS\\vorn.exe"},
      {"blind cut", true, "D:\\GIS\\BIN", "D:\\vorn.exe"},
      {"exactly seven", true, "DEVICES", "vorn.exe"},
      {"shorter", true, "DEV", "vorn.exe"},
      {"eight", true, "\\DEVICES", "\\vorn.exe"},
      {"longer than 61: cut at 61, then the seven", true, long_value,
       long_value.substr(0, 54) + "vorn.exe"},
  };
  for (const auto& c : cases) {
    // The negated flag makes the first row run with the variable absent, apart from the second row
    // where it is present but empty.
    ScopedEnv env("CGIPATH", c.cgipath, !c.set);
    Captured cap;
    RunState s(kelpan::profile, cap.console);
    read_host_location(s);
    EXPECT_EQ(host_program(s), c.program) << c.what;
    // 54 is the 61-character limit less the seven dropped, so no value may leave a longer
    // directory.
    EXPECT_LE(s.host_dir.size(), 54u) << c.what;
  }
}

TEST(HostLocation, ArgumentTakesThePlaceOfCgipath) {
  ScopedEnv env("CGIPATH", "D:\\GIS\\DEVICES");
  Captured cap;
  RunState s(tashen::profile, cap.console);
  read_host_location(s);
  // Set after the environment was read, so the later value must replace the earlier one whole. The
  // 15 characters lose seven and keep "F:\VORN\".
  set_host_dir(s, "F:\\VORN\\DEVICES");
  EXPECT_EQ(s.host_dir.str(), "F:\\VORN\\");
  EXPECT_EQ(host_program(s), "F:\\VORN\\vorn.exe");
}

// Without the default CGIPATH's empty value stands for: TASHEN's argument.
TEST(HostLocation, DevicesParentOfAnEmptyPathIsEmpty) {
  EXPECT_EQ(devices_parent(""), "");
  EXPECT_EQ(devices_parent("D:\\GIS\\DEVICES"), "D:\\GIS\\");
}

class HostCheck : public ::testing::Test {
 protected:
  // cwd_ is declared after tmp_, so it is built from a directory that already exists and is
  // destroyed before that directory's owner.
  HostCheck() : cwd_(tmp_.path()) {}
  TempDir tmp_;
  ScopedCwd cwd_;
};

// The tools differ in two ways here: whether the block carries the "Looked for it at" and "Hint"
// lines, and which exception ends the run. The temporary directory holds no host, so host_check
// must throw for each profile.
TEST_F(HostCheck, MissingHostBlockPerTool) {
  const std::string kelpan_block =
      "\nFATAL ERROR ****   Could not find vorn.exe   ***\n"
      "Looked for it at: D:\\GIS\\vorn.exe\n"
      "This program uses the system environment variable CGIPATH\n"
      "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n"
      "Hint:  the CGIPATH variable must end with \\DEVICES\n";
  const std::string morvik_block =
      "\nFATAL ERROR ****   Could not find vorn.exe   ***\n"
      "This program uses the system environment variable CGIPATH\n"
      "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n";
  const struct {
    const ToolProfile& tool;
    const std::string& block;
    bool immediate;  // else the fatal stop
  } cases[] = {{kelpan::profile, kelpan_block, true},
               {tashen::profile, kelpan_block, true},
               {morvik::profile, morvik_block, false}};
  for (const auto& c : cases) {
    Captured cap;
    RunState s(c.tool, cap.console);
    set_host_dir(s, "D:\\GIS\\DEVICES");
    bool immediate = false, fatal = false;
    try {
      host_check(s);
    } catch (const ImmediateExit& e) {
      immediate = true;
      EXPECT_EQ(e.code, 1);
    } catch (const FatalStop&) {
      fatal = true;
    }
    // Both flags are compared, so a host_check that returns without throwing fails one of the two
    // lines for each tool.
    EXPECT_EQ(immediate, c.immediate);
    EXPECT_EQ(fatal, !c.immediate);
    EXPECT_EQ(cap.out.str(), c.block);
  }
}

TEST_F(HostCheck, PresentHostIsSilent) {
  write_file(tmp_ / "Vorn7/VORN.EXE", "");  // found without regard to case
  // Only the seven characters are cut off, so no DEVICES directory has to exist. The path must fit
  // in 61 characters, or the cut would fall in the wrong place.
  ScopedEnv env("CGIPATH", tmp_ / "Vorn7/DEVICES");
  for (const ToolProfile* tool : {&kelpan::profile, &morvik::profile, &tashen::profile}) {
    Captured cap;
    RunState s(*tool, cap.console);
    read_host_location(s);
    EXPECT_NO_THROW(host_check(s));
    EXPECT_EQ(cap.out.str(), "");
  }
}

TEST_F(HostCheck, HostInTheCurrentDirectory) {
  write_file(tmp_ / "vorn.exe", "");
  // The value is exactly the seven characters dropped, so the host directory is empty and vorn.exe
  // is sought in the current directory, which the fixture made the temporary one.
  ScopedEnv env("CGIPATH", "DEVICES");
  Captured cap;
  RunState s(tashen::profile, cap.console);
  read_host_location(s);
  EXPECT_NO_THROW(host_check(s));
}

class Scripts : public ::testing::Test {
 protected:
  Scripts() : cwd_(tmp_ / "work") {}
  static std::string make_work(const TempDir& tmp) {
    fs::create_directories(tmp / "work");
    return tmp / "work";
  }
  TempDir tmp_;
  // The initialiser is here for its side effect: it creates work after tmp_ exists and before cwd_
  // enters it. Moving this member below cwd_ would have cwd_ enter a directory not yet made.
  std::string work_ = make_work(tmp_);
  ScopedCwd cwd_;
  Captured cap_;
};

TEST_F(Scripts, OpenWriteCloseEndsWithQuitLine) {
  // The old text is longer than the new script, so a write that did not truncate would leave its
  // tail behind. The name differs in case from the one opened below, and the existing file must be
  // reused.
  write_file(tmp_ / "work/vorn.vrc", "old script that is longer than the new one\r\n");
  RunState s(morvik::profile, cap_.console);
  open_script(s, "VORN.VRC");
  script_line(s, "Command: imp");
  close_script(s);
  EXPECT_FALSE(s.script.has_value());
  EXPECT_EQ(read_file(tmp_ / "work/vorn.vrc"), "Command: imp\r\nCommand: q\r\n");

  // A script with no lines of its own still gets the quit line.
  open_script(s, "vorndoq3.vrc");
  close_script(s);
  EXPECT_EQ(read_file(tmp_ / "work/vorndoq3.vrc"), "Command: q\r\n");

  open_script(s, "vorn.vrc");
  script_line(s, "Command: Q");
  // The plain close adds nothing, so the script ends with just the lines it was given.
  close_script_plain(s);
  EXPECT_EQ(read_file(tmp_ / "work/vorn.vrc"), "Command: Q\r\n");
}

TEST_F(Scripts, ScriptInAMissingDirectoryIsARuntimeError) {
  RunState s(kelpan::profile, cap_.console);
  try {
    // The backslash separates a directory from the name. The directory is missing, so the open
    // fails with the path error and does not create it.
    open_script(s, "NoDir\\vorndoq1.vrc");
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kPathNotFound);
  }
}

TEST_F(Scripts, RunHostGivesTheScriptNameAlone) {
  // The host lives in host while the script is written in work, the current directory. The bare
  // script name is therefore enough only if the host runs in the current directory.
  test::install_recording_host(tmp_ / "host");
  ScopedEnv env("CGIPATH", tmp_ / "host/DEVICES");
  RunState s(kelpan::profile, cap_.console);
  read_host_location(s);
  host_check(s);
  open_script(s, "vorndoq1.vrc");
  script_line(s, "Command: imp");
  close_script(s);
  run_host(s, "vorndoq1.vrc");
  EXPECT_EQ(test::recorded_arguments(tmp_ / "host", 1), "vorndoq1.vrc\n");
  EXPECT_EQ(test::recorded_script(tmp_ / "host", 1), "Command: imp\r\nCommand: q\r\n");
}

struct HostEnd {
  const char* plan;  // the recording host's end; "" for a normal one
  bool goes_on;
  // The end of the message after the script's name; empty where the run goes on and nothing is
  // printed.
  const char* cause;
};

// Status 0 and 1 let the run go on; a signal, status 2 or more, or a host
// that cannot be started make the fatal stop with the cause.
TEST_F(Scripts, RunHostStopsWhenTheHostFailed) {
  const std::vector<HostEnd> cases = {
      {"", true, ""},
      {"exit 1", true, ""},
      {"exit 2", false, "exit status 2"},
      {"exit 101", false, "exit status 101"},
      {"signal 9", false, "SIGKILL"},
      {"signal 11", false, "SIGSEGV"},
      {"interrupt", false, "SIGINT"},
  };
  for (const HostEnd& c : cases) {
    SCOPED_TRACE(c.plan);
    // A fresh directory for each row starts the run count at zero, so a plan for run 1 cannot
    // carry over to the next row.
    TempDir dir;
    test::install_recording_host(dir / "host");
    if (*c.plan != '\0') test::plan_host_end(dir / "host", 1, c.plan);
    ScopedEnv env("CGIPATH", dir / "host/DEVICES");
    Captured cap;
    RunState s(morvik::profile, cap.console);
    read_host_location(s);
    if (c.goes_on) {
      EXPECT_NO_THROW(run_host(s, "vorndoq2.vrc"));
      EXPECT_EQ(cap.out.str(), "");
    } else {
      EXPECT_THROW(run_host(s, "vorndoq2.vrc"), FatalStop);
      EXPECT_EQ(cap.out.str(),
                std::string("\nThe host vorn.exe failed running vorndoq2.vrc: ") + c.cause + "\n");
    }
    // Exactly one run is recorded even after a failure: the host is not started a second time.
    EXPECT_EQ(test::recorded_host_runs(dir / "host"), 1);
  }
}

TEST_F(Scripts, RunHostStopsWhenTheHostCannotStart) {
  RunState s(kelpan::profile, cap_.console);
  // host_check is left out on purpose, so that run_host itself meets the missing program and
  // reports the system's reason.
  set_host_dir(s, tmp_ / "nowhere/DEVICES");
  EXPECT_THROW(run_host(s, "vorn.vrc"), FatalStop);
  EXPECT_EQ(cap_.out.str(),
            "\nThe host vorn.exe failed running vorn.vrc: it could not be started (No such file or "
            "directory)\n");
}

}  // namespace
}  // namespace vorn
