/*
 * Checks the commands written to align a set of sheets and join them into one mosaic. The sheets
 * are named t$1.vrn upwards from sheet_count alone; no rasters are needed, as the tests only read
 * the script. Headers are edited and sheets aligned to the first one, which then becomes the base
 * of the mosaic. Larger sets are joined in batches, each later batch building on the result of the
 * one before.
 */
#include "hostblocks/mosaic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::crlf;
using test::ScriptFixture;

// Sets the state before opening the script and closes it on return. The fixture comes from the
// caller, who picks the tool and can still look into its directory afterwards.
std::string mosaic_script(int16_t n, ScriptFixture& f) {
  f.state.sheet_count = n;
  f.state.output_name = std::string_view("OUT.VRN");
  f.open();
  mosaic_quarter_quads(f.state);
  return f.script();
}

std::vector<std::string> lines_starting(const std::string& script, const std::string& prefix) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find("\r\n", start);
    std::string line = script.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // plain prefix test.
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
    start = end + 2;
  }
  return found;
}

// A single sheet needs neither align nor mosaic, yet its header is still edited before the rename.
// Kelpan writes "head," where the other tools write "HEAD ".
TEST(Mosaic, OneSheetIsRenamedToTheOutput) {
  ScriptFixture k(kelpan::profile);
  EXPECT_EQ(mosaic_script(1, k), crlf({"Command: head,t$1.vrn 1,1,,,,,,,255", "Command: rename",
                                       "Old file: t$1.vrn", "New file: OUT.VRN"}));
  ScriptFixture m(morvik::profile);
  EXPECT_EQ(mosaic_script(1, m), crlf({"Command: HEAD t$1.vrn 1,1,,,,,,,255", "Command: rename",
                                       "Old file: t$1.vrn", "New file: OUT.VRN"}));
}

// The first sheet is renamed to basefile.vrn after the align, which still uses its old name. One
// batch is enough, so it writes OUT.VRN directly and nothing is erased.
TEST(Mosaic, TwoSheetsMakeOneMosaicOfTwo) {
  ScriptFixture f(tashen::profile);
  EXPECT_EQ(
      mosaic_script(2, f),
      crlf({"Command: HEAD t$1.vrn 1,1,,,,,,,255", "Command: HEAD t$2.vrn 1,1,,,,,,,255",
            "Command: al", "Base file: t$1.vrn", "File to align: t$2.vrn", "Command: rename",
            "Old file: t$1.vrn", "New file: basefile.vrn", "Command: mos", "DGT or VORN file: E",
            "Number of old files: 2", "Base file: basefile", "Overlay file: t$2.vrn",
            "New file: OUT.VRN", "Description: Created in mosaic_quarter_quads"}));
}

// Only the first header edit carries 1,1; the edits after an align leave those two values empty.
// Each sheet is aligned to t$1.vrn, not to its predecessor.
TEST(AlignQuarterQuads, KelpanEditsEachHeaderRightAfterItsAlign) {
  ScriptFixture f(kelpan::profile);
  f.state.sheet_count = 3;
  f.open();
  align_quarter_quads(f.state);
  EXPECT_EQ(
      f.script(),
      crlf({"Command: head,t$1.vrn 1,1,,,,,,,255", "Command: al", "Base file: t$1.vrn",
            "File to align: t$2.vrn", "Command: head,t$2.vrn,,,,,,,,,255", "Command: al",
            "Base file: t$1.vrn", "File to align: t$3.vrn", "Command: head,t$3.vrn,,,,,,,,,255"}));
}

TEST(AlignQuarterQuads, DrgToolsEditAllHeadersBeforeAligning) {
  for (const ToolProfile* tool : {&morvik::profile, &tashen::profile}) {
    ScriptFixture f(*tool);
    f.state.sheet_count = 3;
    f.open();
    align_quarter_quads(f.state);
    EXPECT_EQ(f.script(),
              crlf({"Command: HEAD t$1.vrn 1,1,,,,,,,255", "Command: HEAD t$2.vrn 1,1,,,,,,,255",
                    "Command: HEAD t$3.vrn 1,1,,,,,,,255", "Command: al", "Base file: t$1.vrn",
                    "File to align: t$2.vrn", "Command: al", "Base file: t$1.vrn",
                    "File to align: t$3.vrn"}));
  }
}

struct BatchCase {
  int16_t n;
  std::vector<std::string> counts;
  int erases;  // erase-and-rename pairs between batches
};

// The first batch takes sheet 1 and up to nine overlays; a later one takes the previous result and
// up to nine more. For 25 sheets that is 1 to 10, then the result with 11 to 19, then the result
// with 20 to 25, giving counts of 10, 10 and 7.
TEST(Mosaic, BatchesOfAtMostTenRasters) {
  const std::vector<BatchCase> cases = {
      {2, {"Number of old files: 2"}, 0},
      {10, {"Number of old files: 10"}, 0},
      {11, {"Number of old files: 10", "Number of old files: 2"}, 1},
      {19, {"Number of old files: 10", "Number of old files: 10"}, 1},
      {20, {"Number of old files: 10", "Number of old files: 10", "Number of old files: 2"}, 2},
      {25, {"Number of old files: 10", "Number of old files: 10", "Number of old files: 7"}, 2},
  };
  for (const BatchCase& c : cases) {
    ScriptFixture f(morvik::profile);
    std::string script = mosaic_script(c.n, f);
    EXPECT_EQ(lines_starting(script, "Number of old files: "), c.counts) << "n = " << c.n;
    EXPECT_EQ(lines_starting(script, "Command: erase").size(), static_cast<size_t>(c.erases));
    // Every sheet after the first is overlaid exactly once, in order.
    std::vector<std::string> overlays;
    // Starts at 2 because sheet 1 is the base and never an overlay.
    for (int i = 2; i <= c.n; ++i)
      overlays.push_back("Overlay file: t$" + std::to_string(i) + ".vrn");
    EXPECT_EQ(lines_starting(script, "Overlay file: "), overlays) << "n = " << c.n;
  }
}

// Ten sheets are the most that fit one batch, eleven the fewest that need two, and twenty-five
// need three.
TEST(Mosaic, WholeScriptsForTenElevenAndTwentyFive) {
  for (int16_t n : {10, 11, 25}) {
    ScriptFixture f(morvik::profile);
    test::expect_golden("hostblocks/tests/golden/mosaic_morvik_" + std::to_string(n) + ".vrc",
                        mosaic_script(n, f));
  }
  ScriptFixture k(kelpan::profile);
  test::expect_golden("hostblocks/tests/golden/mosaic_kelpan_11.vrc", mosaic_script(11, k));
}

// The script is only written here, not run, so the names must have been cleared by the mosaic code
// itself.
TEST(Mosaic, DeletesAnOldOutputAndBaseWhileWriting) {
  ScriptFixture f(kelpan::profile);
  test::write_file(f.dir / "OUT.VRN", "old");
  test::write_file(f.dir / "basefile.vrn", "old");
  mosaic_script(2, f);
  EXPECT_FALSE(test::file_exists(f.dir / "OUT.VRN"));
  EXPECT_FALSE(test::file_exists(f.dir / "basefile.vrn"));
}

}  // namespace
}  // namespace vorn
