// The engine running independent commands at once and one after another:
// the three tools on generated data, and every golden script of the tools,
// leave the same files byte for byte, the same console and the same status.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "sample_set.hpp"

namespace vorn::sample::test {
namespace {

namespace fs = std::filesystem;
using vorn::test::built_program;
using vorn::test::file_exists;
using vorn::test::ProcessResult;
using vorn::test::run_process;
using vorn::test::TempDir;

// The seconds each engine command took, the one thing that differs.
std::string without_seconds(const std::string& text) {
  static const std::regex seconds("[0-9]+\\.[0-9]{2} s\n");
  return std::regex_replace(text, seconds, "- s\n");
}

struct Ending {
  ProcessResult process;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

class DataflowEndToEnd : public SampleSetSuite<DataflowEndToEnd> {
 protected:
  void SetUp() override {
    engine_ = built_program("vorn7/vorn.exe");
    for (const std::string& p : {engine_, built_program("kelpan/kelpan"),
                                 built_program("morvik/morvik"), built_program("tashen/tashen")})
      if (!file_exists(p)) GTEST_SKIP() << p << " is not built";
  }

  // Runs `argv` in a fresh directory holding `inputs` (files under the
  // sample set's boundary/, or name and text), drive X: the sample data.
  Ending run(const std::vector<std::string>& argv, bool sequential,
             const std::vector<std::string>& boundary,
             const std::vector<std::pair<std::string, std::string>>& written = {}) {
    TempDir dir;
    for (const std::string& f : boundary) fs::copy_file(set().root() + "/boundary/" + f, dir / f);
    for (const auto& [name, text] : written) vorn::test::write_file(dir / name, text);
    const std::string devices = fs::path(engine_).parent_path().string() + "/DEVICES";
    Ending r;
    r.process = run_process(argv, dir.path(),
                            {{"CGIPATH", devices},
                             {"VORN_DRIVE_X", set().root()},
                             {"VORN_ENGINE_SEQUENTIAL", sequential ? "1" : "0"},
                             {"DOQFIRST", ""},
                             {"DOQSRC", ""},
                             {"DRGFIRST", ""},
                             {"DRGSRC", ""}});
    r.process.out = without_seconds(r.process.out);
    r.process.err = without_seconds(r.process.err);
    for (const std::string& name : vorn::test::list_dir(dir.path()))
      if (fs::is_regular_file(dir / name))
        r.files.emplace_back(name, vorn::test::read_file(dir / name));
    return r;
  }

  void expect_same(const Ending& one, const Ending& flow) {
    EXPECT_EQ(flow.process.exit_code, one.process.exit_code);
    EXPECT_EQ(flow.process.out, one.process.out);
    EXPECT_EQ(flow.process.err, one.process.err);
    ASSERT_EQ(flow.files.size(), one.files.size());
    for (size_t n = 0; n < one.files.size(); ++n) {
      EXPECT_EQ(flow.files[n].first, one.files[n].first);
      EXPECT_TRUE(flow.files[n].second == one.files[n].second) << one.files[n].first;
    }
  }

  std::string engine_;
};

struct ToolCase {
  const char* name;
  const char* tool;
  std::vector<std::string> args;
  std::vector<std::string> boundary;
};

TEST_F(DataflowEndToEnd, ToolsOnSampleDataEndTheSameBothWays) {
  const ToolCase cases[] = {
      {"KELPAN across the zones, clipped and buffered",
       "kelpan",
       {"AREA.SHP", "DOQ", "X:\\DOQ", "2", "83", "T", "Y", "Y", "50", "X:\\DOQFIRST", "X:\\DOQSRC"},
       {"AREA.SHP", "AREA.SHX", "AREA.DBF", "AREA.PRJ"}},
      {"KELPAN at 1 m, Erdas",
       "kelpan",
       {"AREA.DGT", "DOQ1", "X:\\DOQ", "1", "83", "G", "N", "N", "0", "X:\\DOQFIRST", "X:\\DOQSRC"},
       {"AREA.DGT"}},
      {"KELPAN with a quarter quad missing",
       "kelpan",
       {"AREA.DGT", "DOQ", "X:\\DOQ", "2", "83", "T", "Y", "N", "0", "X:\\DOQ", "X:\\DOQ"},
       {"AREA.DGT"}},
      {"MORVIK", "morvik", {"AREA.DXF", "DRG", "X", "83", "T", "Y", "0"}, {"AREA.DXF"}},
      {"TASHEN 1:24,000",
       "tashen",
       {"AREA.DGT", "STATE24", "Y", "0", "X:\\STATE1", "X:\\STATECD", "24"},
       {"AREA.DGT"}},
      {"TASHEN 1:100,000",
       "tashen",
       {"AREA.DGT", "STATE100", "Y", "0", "X:\\STATE1", "X:\\STATECD", "100"},
       {"AREA.DGT"}},
  };
  std::set<std::string> tools_run;
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{built_program(std::string(c.tool) + "/" + c.tool)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // A tool's first run in a build writes the engine's colour tables, and
    // says so: the runs compared find them there.
    if (tools_run.insert(c.tool).second) run(argv, true, c.boundary);
    expect_same(run(argv, true, c.boundary), run(argv, false, c.boundary));
  }
}

// KELPAN's first script on the sample data, as its host is given it, with
// header edits after the rescale and the change of zone of every quarter
// quad: the results whose cells wait stay waiting through them.
TEST_F(DataflowEndToEnd, QuarterQuadChainsWithHeaderEditsEndTheSameBothWays) {
  TempDir host;
  fs::create_directory(host / "DEVICES");
  fs::create_directory(host / "kept");
  // The engine reads the colour table from its own directory, where KELPAN
  // writes it: a copy of the engine and its modules runs from this host.
  const fs::path built = fs::path(engine_).parent_path();
  fs::copy_file(engine_, host / "engine");
  for (const char* module : {"vorn-gdal.so", "vorn-shape.so", "vorn-proj.so"})
    if (fs::exists(built / module)) fs::copy_file(built / module, host / module);
  const std::string wrapper = host / "vorn.exe";
  vorn::test::write_file(wrapper, "#!/bin/sh\ncp \"$1\" '" + (host / "kept") + "/'\nexec '" +
                                      (host / "engine") + "' \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all, fs::perm_options::add);
  TempDir dir;
  const std::vector<std::string> boundary = {"AREA.SHP", "AREA.SHX", "AREA.DBF", "AREA.PRJ"};
  for (const std::string& f : boundary) fs::copy_file(set().root() + "/boundary/" + f, dir / f);
  const ProcessResult made =
      run_process({built_program("kelpan/kelpan"), "AREA.SHP", "DOQ", "X:\\DOQ", "2", "83", "T",
                   "Y", "Y", "50", "X:\\DOQFIRST", "X:\\DOQSRC"},
                  dir.path(),
                  {{"CGIPATH", host / "DEVICES"},
                   {"VORN_DRIVE_X", set().root()},
                   {"VORN_ENGINE_SEQUENTIAL", "1"},
                   {"DOQFIRST", ""},
                   {"DOQSRC", ""}});
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  std::string text = vorn::test::read_file(host / "kept/vorndoq1.vrc");
  const std::regex renamed(
      "Command: rename\r\nOld file: (tmp\\$res|tmp\\$zone)\\.vrn\r\nNew file: "
      "([^\r]*)\r\n");
  std::string edited;
  size_t edits = 0, zones = 0;
  auto at = std::sregex_iterator(text.begin(), text.end(), renamed);
  size_t from = 0;
  for (; at != std::sregex_iterator(); ++at) {
    const std::smatch& m = *at;
    edited += text.substr(from, static_cast<size_t>(m.position()) + m.length() - from);
    from = static_cast<size_t>(m.position() + m.length());
    const bool zone = m[1] == "tmp$zone";
    // Labels after the rescale; after the change of zone, a new offsite
    // value, which the cells a window adds beyond the raster take.
    edited += "Command: HEAD " + m[2].str() + (zone ? " 1,1,,,,,,,7,-1\r\n" : " 1,1,,,,,,,,-1\r\n");
    ++edits;
    if (zone) ++zones;
  }
  edited += text.substr(from);
  ASSERT_GT(zones, 0u) << "no quarter quad changes zone";
  ASSERT_GT(edits, zones) << "no quarter quad is rescaled";
  const std::vector<std::string> argv{engine_, "s.vrc"};
  const Ending one = run(argv, true, boundary, {{"s.vrc", edited}});
  // Every quarter quad's chain ran; the one failure is the script's header
  // edit of the output raster, which does not exist yet in this run.
  std::istringstream errors(one.process.err);
  for (std::string line; std::getline(errors, line);)
    if (!line.empty()) {
      EXPECT_NE(line.find("raster DOQ.VRN not found"), std::string::npos) << line;
    }
  expect_same(one, run(argv, false, boundary, {{"s.vrc", edited}}));
}

// The golden scripts name files of their own fixtures, most of which are not
// here: the failures must end the same way too.
TEST_F(DataflowEndToEnd, GoldenScriptsEndTheSameBothWays) {
  size_t scripts = 0;
  for (const char* tool : {"kelpan", "morvik", "tashen"}) {
    const fs::path golden = vorn::test::source_path(std::string(tool) + "/tests/golden");
    for (const auto& entry : fs::recursive_directory_iterator(golden)) {
      if (entry.path().extension() != ".vrc") continue;
      SCOPED_TRACE(entry.path().string());
      const std::string text = vorn::test::read_file(entry.path().string());
      const std::vector<std::string> argv{engine_, "s.vrc"};
      expect_same(run(argv, true, {}, {{"s.vrc", text}}), run(argv, false, {}, {{"s.vrc", text}}));
      ++scripts;
    }
  }
  EXPECT_GT(scripts, 0u) << "no golden scripts found";
}

}  // namespace
}  // namespace vorn::sample::test
