// The script interpreter: prompts, malformed scripts, and which rasters
// reach the disk.
#include <gtest/gtest.h>

#include <sstream>

#include "host/engine.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::crlf;

TEST(PromptMatch, IgnoresCaseAndRunsOfBlanks) {
  struct Case {
    const char* line;
    const char* prompt;
    bool matches;
    const char* answer;
  };
  // A * in a prompt stands for whatever the line shows there, even only blanks, so "First row = 1
  // : 1" answers "First row = * :" with the 1 after the colon. Blanks around the answer are
  // dropped, an empty answer still matches, and a line lacking the prompt's colon does not.
  const Case cases[] = {
      {"Old file: t$3.vrn", "Old file:", true, "t$3.vrn"},
      {"OLD   FILE:t$3.vrn  ", "Old file:", true, "t$3.vrn"},
      {"Description:", "Description:", true, ""},
      {"Description: ", "Description: ", true, ""},
      {"Row(y) scale factor:      2.000000", "Row(y) scale factor:", true, "2.000000"},
      {"First row = 1 : 1", "First row = * :", true, "1"},
      {"Alternate first row =      : 5000000", "Alternate first row = * :", true, "5000000"},
      {"Alternate last row =       :  171657.0", "Alternate last row = * :", true, "171657.0"},
      {"First column = 1 : 1", "First row = * :", false, ""},
      {"New file: x", "Old file:", false, ""},
      {"Old file", "Old file:", false, ""},
  };
  for (const auto& c : cases) {
    std::string answer;
    EXPECT_EQ(match_prompt(c.line, c.prompt, answer), c.matches) << c.line;
    if (c.matches) {
      EXPECT_EQ(answer, c.answer) << c.line;
    }
  }
}

// The word ends at a comma as well as at a blank and keeps its case. The rest keeps its leading
// comma, so whoever reads the arguments has to accept either separator.
TEST(CommandLine, TakesTheWordAndTheOneLineArguments) {
  std::string word, rest;
  ASSERT_TRUE(parse_command_line("Command: head,t$1.vrn 1,1,,,,,,,255", word, rest));
  EXPECT_EQ(word, "head");
  EXPECT_EQ(rest, ",t$1.vrn 1,1,,,,,,,255");
  ASSERT_TRUE(parse_command_line("command:   Q", word, rest));
  EXPECT_EQ(word, "Q");
  EXPECT_FALSE(parse_command_line("Old file: x", word, rest));
}

// Runs scripts in a temporary directory holding a.vrn, a 4 by 4 raster of one-unit cells whose
// outer north-west corner is (100, 204). The directory lasts for the whole test, so a second run
// sees the files the first one left.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    register_all_commands();
    write_vorn(dir_ / "a.vrn", test::grid({"0123", "4567", "8901", "2345"}, 100.5, 203.5));
  }
  int run(const std::vector<std::string>& lines) { return run_text(crlf(lines)); }
  // The working directory changes only during the run, so the checks use paths under dir_. Both
  // streams are emptied first, so errors() speaks of the latest run alone.
  int run_text(const std::string& text) {
    vorn::test::ScopedCwd cwd(dir_.path());
    out_.str("");
    err_.str("");
    return run_script_text(text, dir_.path() + "/", out_, err_);
  }
  bool on_disk(const std::string& name) { return vorn::test::file_exists(dir_ / name); }
  Raster raster(const std::string& name) { return read_vorn(dir_ / name); }
  std::string errors() const { return err_.str(); }
  int error_lines() const {
    std::string e = err_.str();
    return static_cast<int>(std::count(e.begin(), e.end(), '\n'));
  }

  vorn::test::TempDir dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// The window spans X 101 to 103 and Y 203 to 201, which on a.vrn is the middle four cells: 56
// above 90. The lines stand in prompt order and a test replaces the top Y by its index, 4, so
// inserting a line above it breaks that test. No "Command: q" is included.
std::vector<std::string> window_block(const std::string& from, const std::string& to) {
  return {"Command: wind",          "Window VORN or DGT file: E",
          "Old file: " + from,      "Use Row/column or X/Y coordinates: X",
          "Top Y coordinate: 203",  "Bottom Y coordinate: 201",
          "Left X coordinate: 101", "Right X coordinate: 103",
          "New file: " + to,        "Description: Created From window_quarter_quads Procedure"};
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The windowed raster takes the name of the erased original, so a.vrn must end up with the new
// cells and the temporary name must never appear. The erase and the renames also use other
// capitals than the files have.
TEST_F(Interpreter, OnlyRastersStillExistingAtTheEndReachTheDisk) {
  int code =
      run(join({window_block("a", "tmp$wind.VRN"),
                {"Command: erase", "File: A.VRN", "Command: rename", "Old file: tmp$wind.vrn",
                 "New file: a.vrn", "Command: head,a.vrn 1,1,,,,,,,255", "Command: q"}}));
  EXPECT_EQ(code, 0) << errors();
  EXPECT_EQ(errors(), "");
  EXPECT_FALSE(on_disk("tmp$wind.VRN"));
  EXPECT_FALSE(on_disk("tmp$wind.vrn"));
  Raster a = raster("a.vrn");
  EXPECT_EQ(test::cells_of(a), (std::vector<std::string>{"56", "90"}));
  EXPECT_EQ(a.first_row, 1);
  EXPECT_EQ(a.description, "Created From window_quarter_quads Procedure");
  // One console line per command, with its result and size.
  EXPECT_NE(out_.str().find("wind: tmp$wind.VRN 2 x 2"), std::string::npos) << out_.str();
}

TEST_F(Interpreter, ErasedRastersAreRemovedFromTheDisk) {
  EXPECT_EQ(run({"Command: erase", "File: a", "Command: q"}), 0) << errors();
  EXPECT_FALSE(on_disk("a.vrn"));
}

TEST_F(Interpreter, LfLineEndsAndCapitalQWork) {
  EXPECT_EQ(run_text("Command: HEAD a 1,1,,,,,,,255\nCommand: Q\n"), 0) << errors();
}

// After a failure the rest of the block is skipped without further messages, and the script goes
// on at the next command line. The exit status is still 1.
TEST_F(Interpreter, AFailingCommandIsReportedAndTheNextOneRuns) {
  struct Case {
    const char* what;
    std::vector<std::string> bad;  // a block that fails
    const char* reason;            // part of its message
  };
  const Case cases[] = {
      {"wrong prompt", {"Command: rename", "Old name: a", "New file: b"}, "does not answer"},
      {"unknown command", {"Command: frobnicate", "File: a"}, "unknown command frobnicate"},
      {"missing file", window_block("nothere", "w"), "nothere.vrn not found"},
      {"unusable number",
       {"Command: resc", "Old file: a", "Enter resampling option, Nearest neighbor or Bilinear: N",
        "Row(y) scale factor: half", "Column(x) scale factor: 0.5", "New file: r"},
       "not a number"},
      {"a 100,000-character line",
       {"Command: erase", "Fi" + std::string(100000, 'l') + "e: a"},
       "does not answer"},
      {"next command where a prompt belongs", {"Command: erase"}, "was expected"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.bad;
    // The tenth HEAD field is the map code; 77 is looked for afterwards as the sign that this
    // command ran. In the last case this line is itself what erase finds in place of its answer,
    // and it must still run as a command.
    lines.push_back("Command: HEAD a ,,,,,,,,,77");
    lines.push_back("Command: q");
    EXPECT_EQ(run(lines), 1) << c.what;
    EXPECT_EQ(error_lines(), 1) << c.what << ": " << errors();
    EXPECT_NE(errors().find(c.reason), std::string::npos) << c.what << ": " << errors();
    EXPECT_NE(errors().find("(script line "), std::string::npos) << c.what;
    // Bounds the message even when it quotes the 100,000-character line.
    EXPECT_LT(errors().size(), 400u) << c.what;
    EXPECT_EQ(raster("a.vrn").map_code, 77) << c.what << ": the next command did not run";
    EXPECT_TRUE(on_disk("a.vrn")) << c.what;
  }
}

// The raster dialogues once refused a D exponent and the import dialogues a
// whole number written as a real; both are numbers in every dialogue.
TEST_F(Interpreter, EveryDialogueReadsNumbersAlike) {
  // 2D0 and 2.0d+00 both read as 2, turning 4 by 4 cells into 8 by 8. 15.0 and 1.5E1 are the same
  // zone, so the size stays 8 by 8 through proj.
  const int code = run(
      {"Command: resc", "Old file: a", "Enter resampling option, Nearest neighbor or Bilinear: N",
       "Row(y) scale factor: 2D0", "Column(x) scale factor: 2.0d+00", "New file: r",
       "Description:", "Command: proj", "Old file: r", "UTM zone of old file: 15.0", "New file: p",
       "Description:", "UTM zone of new file: 1.5E1", "Command: head,p ,,,,,,,,255.0",
       "Command: q"});
  EXPECT_EQ(code, 0) << errors();
  const Raster p = raster("p.vrn");
  EXPECT_EQ(p.rows, 8);
  EXPECT_EQ(p.columns, 8);
  EXPECT_EQ(p.zone, 15);
  EXPECT_EQ(p.offsite, 255);
}

TEST_F(Interpreter, NamesTheCommandAndTheLineOfTheFailure) {
  run({"Command: q"});
  run({"", "Command: rename", "Old file: a", "Nwe file: b", "Command: q"});
  EXPECT_EQ(errors(),
            "rename: line \"Nwe file: b\" does not answer \"New file:\" (script line 4)\n");
}

TEST_F(Interpreter, AFailedCommandLeavesNoFileUnderItsResultName) {
  std::vector<std::string> bad = window_block("a", "w.vrn");
  // 100 lies below the bottom of 201, so wind fails after its prompts have begun to be answered.
  bad[4] = "Top Y coordinate: 100";  // south of the bottom
  bad.push_back("Command: q");
  EXPECT_EQ(run(bad), 1);
  EXPECT_FALSE(on_disk("w.vrn"));
}

// Two messages are due: one for resc, cut off between prompts, and one for the missing q. The
// window before it was complete, so its raster is still written.
TEST_F(Interpreter, ATruncatedScriptStillKeepsTheFinishedWork) {
  std::vector<std::string> lines = window_block("a", "w");
  lines.push_back("Command: resc");
  lines.push_back("Old file: w");  // ends here
  EXPECT_EQ(run(lines), 1);
  EXPECT_NE(errors().find("resc: the script ends where"), std::string::npos) << errors();
  EXPECT_NE(errors().find("without \"Command: q\""), std::string::npos) << errors();
  EXPECT_TRUE(on_disk("w.vrn"));
}

// The stray line comes after erase has had its one answer, so it is an error of its own and does
// not undo the erase: a.vrn is gone although the status is 1.
TEST_F(Interpreter, StrayLinesAndGarbageAreReportedWithoutACrash) {
  EXPECT_EQ(run({"Command: erase", "File: a", "File: b", "Command: q"}), 1);
  EXPECT_NE(errors().find("answers no prompt"), std::string::npos) << errors();
  EXPECT_FALSE(on_disk("a.vrn"));
  // The explicit length keeps the leading zero byte, which would otherwise end the text at once.
  EXPECT_EQ(run_text(std::string("\0\x01\xff garbage\r\n\r\nCommand:\r\n", 22)), 1);
  EXPECT_EQ(run_text(""), 1);
}

// The refused rename must leave a.vrn in place, as the second run renames it to c. Its 4 rows show
// that c.vrn is that raster and not the one-row b.
TEST_F(Interpreter, RenameRefusesToOverwriteAndNamesIgnoreCase) {
  write_vorn(dir_ / "b.vrn", test::grid({"9"}, 0.5, 0.5));
  EXPECT_EQ(run({"Command: rename", "Old file: A", "New file: B.VRN", "Command: q"}), 1);
  EXPECT_NE(errors().find("already exists"), std::string::npos) << errors();
  EXPECT_EQ(run({"Command: rename", "Old file: A.vRn", "New file: c", "Command: q"}), 0)
      << errors();
  EXPECT_FALSE(on_disk("a.vrn"));
  EXPECT_EQ(raster("c.vrn").rows, 4);
}

// Status 2 is for a script that could not be started, apart from the 1 of a script that ran with
// failures.
TEST(Engine, RefusesAMissingScriptOrExtraArgumentsWithStatusTwo) {
  std::ostringstream out, err;
  EXPECT_EQ(run_engine({}, "./", out, err), 2);
  EXPECT_EQ(run_engine({"/nonexistent/x.vrc"}, "./", out, err), 2);
  EXPECT_NE(err.str().find("not found"), std::string::npos);
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

// put() alone writes nothing. Each raster has two one-byte cells, so a limit of 2 keeps one, and
// the least recently used, a, goes to disk.
TEST(Workspace, TrimmedRastersComeBackFromDiskAndErasingStillRemovesThem) {
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  DiskWorkspace w;
  w.put("a", test::grid({"12"}, 0.5, 0.5));
  w.put("B.VRN", test::grid({"34"}, 0.5, 0.5));
  EXPECT_FALSE(vorn::test::file_exists(dir / "a.vrn"));
  w.get("b");  // b is now the most recently used
  w.trim(2);   // room for one of them
  EXPECT_TRUE(vorn::test::file_exists(dir / "a.vrn"));
  EXPECT_FALSE(vorn::test::file_exists(dir / "B.VRN"));
  w.trim(0);
  EXPECT_EQ(w.resident_bytes(), 0u);
  EXPECT_EQ(test::cells_of(w.get("A")), (std::vector<std::string>{"12"}));
  // By now b is out of memory too, so the erase has to cover its file as well; a later flush must
  // not bring it back.
  w.erase("b");
  EXPECT_FALSE(w.exists("b"));
  w.flush();
  EXPECT_FALSE(vorn::test::file_exists(dir / "B.VRN"));
  EXPECT_TRUE(vorn::test::file_exists(dir / "a.vrn"));
}

}  // namespace
}  // namespace vorn::host
