// vorn.exe loads GDAL only through its module vorn-gdal.so, on the first
// command that needs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/support.hpp"

namespace {

// The engine copied alone into a directory of its own, without its module.
class EngineWithoutModule : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn::test::make_dirs(dir_ / "host");
    std::filesystem::copy_file(vorn::test::built_program("vorn7/vorn.exe"), engine());
    ::chmod(engine().c_str(), 0755);
  }

  std::string engine() const { return dir_ / "host/vorn.exe"; }

  vorn::test::ProcessResult run(const std::vector<std::string>& lines) {
    vorn::test::write_file(dir_ / "RUN.VRC", vorn::test::crlf(lines));
    return vorn::test::run_process({engine(), "RUN.VRC"}, dir_.path());
  }

  vorn::test::TempDir dir_;
};

TEST(GdalModule, EngineLinksNoGdalLibrary) {
  // The names of the libraries a program needs stand in its dynamic strings.
  const std::string program = vorn::test::read_file(vorn::test::built_program("vorn7/vorn.exe"));
  EXPECT_EQ(program.find("libgdal"), std::string::npos);
  EXPECT_EQ(program.find("libproj"), std::string::npos);
}

TEST_F(EngineWithoutModule, RunsScriptsThatNeedNoGdal) {
  auto r = run({"Command: q"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(EngineWithoutModule, CommandsThatNeedGdalFailAndTheScriptGoesOn) {
  struct Case {
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {{"Command: proj", "Old file: A", "UTM zone of old file: 15", "New file: B",
        "Description:", "UTM zone of new file: 14"}},
      {{"Command: imp", "VORN7 file type: 1", "Import file type: 12", "TIFF file: A.TIF"}},
      {{"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: A.SHP",
        "DGT file: A.DGT"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.command;
    // The run goes on after the failure: this unknown command is reported too.
    lines.insert(lines.end(), {"Command: nosuch", "Command: q"});
    auto r = run(lines);
    SCOPED_TRACE(c.command[0] + " " + c.command[2]);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot load the GDAL module " + dir_.path() + "/host/vorn-gdal.so"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("unknown command nosuch"), std::string::npos) << r.err;
  }
}

// The module loads while the commands before the first that needs it run; a
// load that fails still fails that command, at its line, after the commands
// before it have reported.
TEST_F(EngineWithoutModule, TheFirstCommandThatNeedsGdalFailsAtItsLine) {
  auto r = run({"Command: nosuch", "Command: erase", "File: A", "Command: proj", "Old file: A",
                "UTM zone of old file: 15", "New file: B",
                "Description:", "UTM zone of new file: 14", "Command: q"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string module = dir_.path() + "/host/vorn-gdal.so";
  EXPECT_EQ(r.err,
            "nosuch: unknown command nosuch (script line 1)\n"
            "erase: raster A.vrn not found (script line 3)\n"
            "proj: cannot load the GDAL module " +
                module + ": " + module +
                ": cannot open shared object file: No such file or directory"
                " (script line 4)\n");
}

}  // namespace
