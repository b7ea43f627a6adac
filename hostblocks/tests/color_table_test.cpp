/*
 * Checks the text of the two 256-row color tables and how create_color_table puts one of them on
 * disk. The text tests call color_table_text directly and compare single rows or golden files. The
 * creation tests run inside a ScriptFixture, whose temporary directory is the current one, so
 * relative host_dir values land there. They prepare directories and host_dir first, then compare
 * both the console output and the bytes of the written table.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/run_state.hpp"
#include "hostblocks/export.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::ScriptFixture;

// A text that ends in CR LF gives no extra empty line, so 256 terminated rows give exactly 256
// entries. A last row without its terminator gets a marker appended, which makes the comparison of
// that row fail instead of passing unnoticed.
std::vector<std::string> table_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(ColorTable, GreyRampLines) {
  std::vector<std::string> lines = table_lines(color_table_text(ColorTable::grey_ramp));
  // An assertion that ends the test, because the rows below are read by index and a short table
  // would be read past its end.
  ASSERT_EQ(lines.size(), 256u);
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "  0    0    0    0"},   {1, "  1    3    3    3"},   {2, "  2    7    7    7"},
      {3, "  3   11   11   11"},   {13, " 13   50   50   50"},  {128, "128  501  501  501"},
      {253, "253  992  992  992"}, {254, "254 1000 1000 1000"}, {255, "255 1000 1000 1000"},
  };
  for (const auto& [value, line] : expected) EXPECT_EQ(lines[value], line) << value;
  // Levels are i * 1000 / 255 cut to a whole number: 128 gives 128000 / 255 = 501. The loop stops
  // before 254, where the formula gives 996 but the table holds 1000.
  for (int i = 0; i < 254; ++i) {
    int level = i * 1000 / 255;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d%5d%5d%5d", i, level, level, level);
    EXPECT_EQ(lines[i], buf);
  }
}

TEST(ColorTable, DrgColours) {
  std::vector<std::string> lines = table_lines(color_table_text(ColorTable::drg));
  ASSERT_EQ(lines.size(), 256u);
  // The index column is four characters wide here, one more than in the grey ramp. Rows 0 to 12
  // carry colours; the rows sampled after them are black up to 254, and 255 is white.
  const std::vector<std::string> fixed_rows = {
      "   0    0    0    0", "   1  996  996  996", "   2    0  589  640", "   3  792    0   89",
      "   4  511  257  144", "   5  785  914  613", "   6  535  199  500", "   7  996  914    0",
      "   8  652  882  882", "   9  996  718  718", "  10  851  699  835", "  11  816  816  816",
      "  12  808  640  554"};
  for (size_t i = 0; i < fixed_rows.size(); ++i) EXPECT_EQ(lines[i], fixed_rows[i]);
  EXPECT_EQ(lines[13], "  13    0    0    0");
  EXPECT_EQ(lines[100], " 100    0    0    0");
  EXPECT_EQ(lines[254], " 254    0    0    0");
  EXPECT_EQ(lines[255], " 255 1000 1000 1000");
  // A second call must give the same text, so no state may carry over from one call to the next.
  EXPECT_EQ(color_table_text(ColorTable::drg), color_table_text(ColorTable::drg));
}

TEST(ColorTable, WholeFiles) {
  test::expect_golden("hostblocks/tests/golden/bw256.clr", color_table_text(ColorTable::grey_ramp));
  test::expect_golden("hostblocks/tests/golden/drg.clr", color_table_text(ColorTable::drg));
}

struct CreateCase {
  const ToolProfile& tool;
  const char* file;
  std::string console;  // with the color directory missing
};

// All three tools announce the directory, but only kelpan announces the file.
TEST(CreateColorTable, MakesTheDirectoryAndTheTable) {
  const std::vector<CreateCase> cases = {
      {kelpan::profile, "bw256.clr",
       "Creating directory=host/color\nCreating color file=host/color\\bw256.clr\n"},
      {morvik::profile, "drg.clr", "Creating directory=host/color\n"},
      {tashen::profile, "drg.clr", "Creating directory=host/color\n"},
  };
  for (const CreateCase& c : cases) {
    ScriptFixture f(c.tool);
    test::make_dirs(f.dir / "host");
    // The directory name is appended directly to host_dir, so the value brings its own separator.
    // The file name is joined with a backslash, which gives the mixed "host/color\bw256.clr" on
    // the console, while the file is found at host/color/bw256.clr.
    f.state.host_dir = std::string_view("host/");
    create_color_table(f.state);
    EXPECT_EQ(f.out(), c.console);
    EXPECT_EQ(test::read_file(f.dir / "host/color/" + c.file),
              color_table_text(c.tool.color_table));
  }
}

// The directory exists as COLOR while the code asks for "color": names must match without regard
// to case, and the table must land in the existing directory, with no line about creating one.
TEST(CreateColorTable, ExistingDirectoryWritesOnlyKelpansLine) {
  for (const ToolProfile* tool : {&kelpan::profile, &morvik::profile}) {
    ScriptFixture f(*tool);
    test::make_dirs(f.dir / "host/COLOR");
    f.state.host_dir = std::string_view("host\\");
    create_color_table(f.state);
    const char* file = tool == &kelpan::profile ? "bw256.clr" : "drg.clr";
    EXPECT_EQ(f.out(),
              tool == &kelpan::profile ? "Creating color file=host\\color\\bw256.clr\n" : "");
    EXPECT_EQ(test::read_file(f.dir / "host/COLOR/" + file), color_table_text(tool->color_table));
  }
}

// Existence alone decides, not content: the empty file would gain 256 rows if the table were
// written again.
TEST(CreateColorTable, ExistingTableIsLeftAsItIs) {
  ScriptFixture f(kelpan::profile);
  test::make_dirs(f.dir / "color");
  test::write_file(f.dir / "color/bw256.clr", "");
  create_color_table(f.state);  // empty host_dir: the current directory
  EXPECT_EQ(f.out(), "");
  EXPECT_EQ(test::read_file(f.dir / "color/bw256.clr"), "");
}

TEST(CreateColorTable, EmptyHostDirMakesTheTableHere) {
  ScriptFixture f(kelpan::profile);
  create_color_table(f.state);
  EXPECT_EQ(f.out(), "Creating directory=color\nCreating color file=color\\bw256.clr\n");
  EXPECT_EQ(test::read_file(f.dir / "color/bw256.clr"), color_table_text(ColorTable::grey_ramp));
}

// The parent directories are absent, so the last level cannot be created. The "Creating directory"
// line comes out before the attempt and therefore stands ahead of the error.
TEST(CreateColorTable, DirectoryThatCannotBeMadeIsFatal) {
  ScriptFixture f(tashen::profile);
  f.state.host_dir = std::string_view("missing\\deeper\\");
  EXPECT_THROW(create_color_table(f.state), FatalStop);
  EXPECT_EQ(f.out(),
            "Creating directory=missing\\deeper\\color\n\n"
            "FATAL ERROR ****  Could not create COLOR sub-directory  ***\n"
            "missing\\deeper\\color\n");
}

// An installed engine's color directory that the user cannot write: the
// usual message stays, and one more line says the directory is there.
const char* const kUnwritableDirectoryMessage =
    "Creating directory=host/color\n\n"
    "FATAL ERROR ****  Could not create COLOR sub-directory  ***\n"
    "host/color\n"
    "It exists, but the color file cannot be written there: host/color\\drg.clr\n";

// A directory already has the table's name, so opening it for writing fails whatever the user's
// permissions are. This covers the unwritable case for root too, where the next test is skipped.
TEST(CreateColorTable, TableNameTakenByADirectoryIsFatal) {
  ScriptFixture f(morvik::profile);
  test::make_dirs(f.dir / "host/color/drg.clr");
  f.state.host_dir = std::string_view("host/");
  EXPECT_THROW(create_color_table(f.state), FatalStop);
  EXPECT_EQ(f.out(), kUnwritableDirectoryMessage);
}

TEST(CreateColorTable, ReadOnlyColorDirectoryIsFatal) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  ScriptFixture f(morvik::profile);
  test::make_dirs(f.dir / "host/color");
  // Mode 0555 still lets the directory be entered and listed, but no file can be created in it.
  ASSERT_EQ(chmod((f.dir / "host/color").c_str(), 0555), 0);
  f.state.host_dir = std::string_view("host/");
  EXPECT_THROW(create_color_table(f.state), FatalStop);
  EXPECT_EQ(f.out(), kUnwritableDirectoryMessage);
  // Gives write permission back while the fixture still lives. The checks above are EXPECTs, which
  // do not leave the test on failure, so this line is reached even then.
  chmod((f.dir / "host/color").c_str(), 0755);
}

}  // namespace
}  // namespace vorn
