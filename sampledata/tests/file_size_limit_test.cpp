// The three tools with the real engine under a file-size limit (RLIMIT_FSIZE)
// that their scripts fit in but the engine's rasters do not: the engine ends
// with status 2, not by a signal; the tool says which script failed, exits 1
// and leaves the previous result byte for byte, with no temporary file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>

#include "sample_set.hpp"
#include "testsupport/previous_result.hpp"

namespace vorn::sample::test {
namespace {

namespace fs = std::filesystem;
using vorn::test::built_program;
using vorn::test::ProcessResult;

class SampleFileSizeLimit : public SampleSetSuite<SampleFileSizeLimit> {
 protected:
  // Runs `tool` in a fresh directory with the boundary `boundary` and every
  // file it and the engine write limited to `limit` bytes.
  ProcessResult run_limited(const std::string& tool, const std::vector<std::string>& args,
                            const std::string& boundary, rlim_t limit) {
    fs::copy_file(set().root() + "/boundary/" + boundary, work_ / boundary);
    std::vector<std::string> argv{built_program(tool + "/" + tool)};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string devices = built_program("vorn7/DEVICES");
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limited = old;
    limited.rlim_cur = limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ProcessResult r = vorn::test::run_process(argv, work_.path(),
                                              {{"CGIPATH", devices},
                                               {"VORN_DRIVE_X", set().root()},
                                               {"DOQFIRST", ""},
                                               {"DOQSRC", ""},
                                               {"DRGFIRST", ""},
                                               {"DRGSRC", ""}});
    setrlimit(RLIMIT_FSIZE, &old);
    return r;
  }

  vorn::test::TempDir work_;
};

struct LimitCase {
  const char* tool;
  std::vector<std::string> args;
  const char* boundary;
  const char* output;  // the stem of the result's names
  const char* script;  // the run that fails
};

TEST_F(SampleFileSizeLimit, EveryToolKeepsThePreviousResult) {
  const std::vector<LimitCase> cases = {
      {"kelpan",
       {"AREA.DGT", "DOQ", "X:\\DOQ", "1", "83", "T", "Y", "N", "20", "X:\\DOQFIRST", "X:\\DOQSRC"},
       "AREA.DGT",
       "DOQ",
       "vorndoq1.vrc"},
      {"morvik", {"AREA.DXF", "DRG", "X", "83", "T", "Y", "0"}, "AREA.DXF", "DRG", "vorn.vrc"},
      {"tashen",
       {"AREA.DGT", "STATE24", "Y", "0", "X:\\STATE1", "X:\\STATECD", "24"},
       "AREA.DGT",
       "STATE24",
       "vorn.vrc"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.tool);
    for (const std::string& name : vorn::test::list_dir(work_.path())) fs::remove_all(work_ / name);
    const auto previous = vorn::test::put_previous_result(work_.path(), c.output);
    ProcessResult r = run_limited(c.tool, c.args, c.boundary, 64 * 1024);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::string end =
        vorn::test::failed_host_ending(c.script, "exit status 2", std::string(c.tool) == "morvik");
    ASSERT_GE(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    // The engine's last line names the script, and the cause: the command
    // that found no room, or, where the commands' windows were made without
    // their whole intermediates, the writing of the results.
    std::string err = r.err;
    while (!err.empty() && err.back() == '\n') err.pop_back();
    const std::string last =
        err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
    const std::string script = "vorn.exe: " + std::string(c.script);
    EXPECT_TRUE(last.rfind(script + " stopped at line ", 0) == 0 ||
                last.rfind(script + ": the results could not be written: ", 0) == 0)
        << r.err;
    vorn::test::expect_previous_result(work_.path(), previous);
    for (const std::string& name : vorn::test::list_dir(work_.path()))
      EXPECT_EQ(name.find("$$$"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace vorn::sample::test
