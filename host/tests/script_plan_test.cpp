// The plan of a script: which commands form independent groups, and which
// run alone.
#include "host/script_plan.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "host/script/script_dialogue.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// A quarter quad's chain as KELPAN writes it, through the shared
// intermediate names tmp$res and tmp$wind.
std::vector<std::string> quad_chain(const std::string& name, const std::string& doq) {
  return {"Command: imp",
          "VORN7 file type: 1",
          "Import file type: 3",
          "Enter CDROM drive letter, (CR if no CDROM): ",
          "Doq File Name: " + doq,
          "New VORN file: " + name,
          "Datum (83 or 27): 83",
          "Command: resc",
          "Old file: " + name,
          "Enter resampling option, Nearest neighbor or Bilinear: N",
          "Row(y) scale factor: 0.50000000",
          "Column(x) scale factor: 0.50000000",
          "New file: tmp$res.VRN",
          "Description: Created From rescale_quarter_quads Procedure",
          "Command: erase",
          "File: " + name,
          "Command: rename",
          "Old file: tmp$res.vrn",
          "New file: " + name,
          "Command: HEAD " + name + " 1,1,,,,,,,,-1",
          "Command: proj",
          "Old file: " + name,
          "UTM zone of old file: 14",
          "New file: tmp$wind.VRN",
          "Description: zone",
          "UTM zone of new file: 15",
          "Command: erase",
          "File: " + name,
          "Command: rename",
          "Old file: TMP$WIND.VRN",
          "New file: " + name};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each stretch as the groups of its commands ("0 0 1 1"), stretches
// separated by " | ".
std::string shape(const std::vector<Stretch>& stretches) {
  std::ostringstream text;
  for (size_t s = 0; s < stretches.size(); ++s) {
    if (s > 0) text << " | ";
    for (size_t n = 0; n < stretches[s].commands.size(); ++n)
      text << (n > 0 ? " " : "") << stretches[s].commands[n].group;
  }
  return text.str();
}

const std::vector<std::string> kMosaic = {
    "Command: mos",          "DGT or VORN file: E", "Number of old files: 2", "Base file: t$1.vrn",
    "Overlay file: t$2.vrn", "New file: OUT",       "Description: m"};

struct PlanCase {
  const char* what;
  std::vector<std::string> script;
  const char* groups;
};

TEST(ScriptPlan, GroupsCommandsByTheRastersTheyShare) {
  const std::vector<std::string> q1 = quad_chain("t$1.vrn", "data\\A.SEC");
  const std::vector<std::string> q2 = quad_chain("t$2.vrn", "data\\B.SEC");
  const std::vector<std::string> q3 = quad_chain("t$3.vrn", "data\\C.SEC");
  const PlanCase cases[] = {
      {"quarter quads through shared intermediate names", q1 + q2 + q3,
       "0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2"},
      {"a mosaic of them runs alone, after them", q1 + q2 + kMosaic + q3,
       "0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1"},
      {"nothing after q", q1 + std::vector<std::string>{"Command: q"} + q2, ""},
      {"a single group is no stretch", q1, ""},
      {"a clip of both joins them",
       q1 + q2 +
           std::vector<std::string>{"Command: clip", "Clip file: T$1", "Old file: t$2.vrn",
                                    "New file: c", "Description: c", "Clip value: 1"},
       ""},
      {"an erase of a raster made before runs alone",
       std::vector<std::string>{"Command: erase", "File: old"} + q1 + q2 +
           std::vector<std::string>{"Command: erase", "File: old"} + q3,
       "0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1"},
      {"a header edit of a raster made before goes to a group of its own",
       q1 + std::vector<std::string>{"Command: head,before 1,1,,,,,,,255"} + q2 + q3,
       "0 0 0 0 0 0 0 0 1 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 3"},
      {"a rename of a raster made before runs alone",
       q1 + std::vector<std::string>{"Command: rename", "Old file: before", "New file: after"} +
           q2 + q3,
       "0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1"},
      {"a rename of a raster made before and edited in the stretch runs alone",
       q1 +
           std::vector<std::string>{"Command: head,before 1,1,,,,,,,255", "Command: rename",
                                    "Old file: before", "New file: after"} +
           q2 + q3,
       "0 0 0 0 0 0 0 0 1 | 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1"},
      {"an area from a shapefile is a group beside the quarter quads",
       q1 +
           std::vector<std::string>{"Command: imp", "VORN7 file type: 1", "Import file type: 9",
                                    "Shape file: AREA.SHP", "New VORN file: TMP$RAST",
                                    "Description: ", "Vorn file cell size: 2"} +
           q2 + std::vector<std::string>{"Command: HEAD tmp$rast 1,1,,,,,,,,6553"},
       "0 0 0 0 0 0 0 0 1 2 2 2 2 2 2 2 2 1"},
      {"a rename onto a name the other group made joins them",
       q1 + q2 + std::vector<std::string>{"Command: rename", "Old file: t$2", "New file: t$1"}, ""},
      {"reading a name another group erased joins them",
       std::vector<std::string>{"Command: resc", "Old file: base", "Row(y) scale factor: 2",
                                "New file: x", "Command: erase", "File: x", "Command: resc",
                                "Old file: base", "New file: y", "Command: stretch",
                                "File to contrast stretch: X.VRN", "New file: z"},
       "0 0 1 0"},
      {"reads of a raster made before share nothing",
       std::vector<std::string>{"Command: resc", "Old file: base", "New file: x", "Command: wind",
                                "Old file: base", "New file: y", "Command: FILL", "Old file: base",
                                "New file: x2"},
       "0 1 2"},
      {"exports, vector imports and unknown words run alone",
       std::vector<std::string>{"Command: resc", "Old file: base",     "New file: x",
                                "Command: exp",  "VORN file: x",       "New TIFF file: X",
                                "Command: resc", "Old file: base",     "New file: y",
                                "Command: imp",  "VORN7 file type: 2", "Import file type: 6",
                                "New file: z",   "Command: resc",      "Old file: base",
                                "New file: w",   "Command: xyz",       "New file: v",
                                "Command: resc", "Old file: base",     "New file: u"},
       ""},
      {"a second al onto one base ends the stretch before it",
       std::vector<std::string>{"Command: resc", "Old file: base", "New file: a",
                                "Command: resc", "Old file: base", "New file: b",
                                "Command: resc", "Old file: base", "New file: c",
                                "Command: al",   "Base file: a",   "File to align: b",
                                "Command: al",   "Base file: a",   "File to align: c",
                                "Command: resc", "Old file: base", "New file: d",
                                "Command: resc", "Old file: base", "New file: e"},
       "0 0 1 0 | 0 1 2"},
      {"an al of a raster made before goes to a group of its own",
       std::vector<std::string>{"Command: resc", "Old file: base", "New file: x", "Command: resc",
                                "Old file: base", "New file: y", "Command: al", "Base file: x",
                                "File to align: before", "Command: resc", "Old file: base",
                                "New file: z"},
       "0 1 0 2"},
      {"a command without a name to make runs alone",
       std::vector<std::string>{"Command: resc", "Old file: base", "New file: x", "Command: resc",
                                "Old file: base", "New file:", "Command: resc", "Old file: base",
                                "New file: y", "Command: resc", "Old file: base", "New file: z"},
       "0 1"},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shape(plan_script(c.script)), c.groups);
  }
}

TEST(ScriptPlan, StretchesSpanTheirCommandsAnswerLines) {
  const std::vector<std::string> script = {
      "", "Command: resc", "Old file: base", "stray",       "New file: x",
      "", "Command: resc", "Old file: base", "New file: y", "Command: q"};
  const std::vector<Stretch> plan = plan_script(script);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].first_line(), 1u);
  EXPECT_EQ(plan[0].commands[0].end, 6u);
  EXPECT_EQ(plan[0].end_line(), 9u);
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

// KELPAN's quarter quad script: each quad's chain a group of its own, all of
// them in one stretch with the area mask and the header edit of the result
// (made by the next script), a group each.
TEST(ScriptPlan, KelpansQuarterQuadsRunAsOneGroupEach) {
  const std::vector<std::string> lines = split_script_lines(vorn::test::read_file(
      vorn::test::source_path("kelpan/tests/golden/thirty_quarter_quads/vorndoq1.vrc")));
  const std::vector<Stretch> plan = plan_script(lines);
  ASSERT_FALSE(plan.empty());
  size_t quads = 0;
  for (const std::string& line : lines) quads += line.rfind("Doq File Name:", 0) == 0;
  EXPECT_EQ(static_cast<size_t>(plan[0].groups), quads + 2);
  std::string word, rest;
  ASSERT_TRUE(parse_command_line(lines[plan[0].first_line()], word, rest));
  EXPECT_EQ(word, "imp");
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

// KELPAN's script with an area mask (a polygon raster, its window and
// buffer): one stretch with the quarter quads, the mask's group starting
// first, a long one beside enough quarter quads.
TEST(ScriptPlan, KelpansAreaMaskStartsFirstBesideTheQuarterQuads) {
  const std::pair<const char*, int> goldens[] = {
      {"thirty_quarter_quads", 1}, {"slivers_clip_buffer_tiff", 1}, {"shape_clip", 0}};
  for (const auto& [golden, long_groups] : goldens) {
    SCOPED_TRACE(golden);
    const std::vector<std::string> lines = split_script_lines(vorn::test::read_file(
        vorn::test::source_path(std::string("kelpan/tests/golden/") + golden + "/vorndoq1.vrc")));
    const std::vector<Stretch> plan = plan_script(lines);
    ASSERT_EQ(plan.size(), 1u);
    const Stretch& s = plan[0];
    EXPECT_EQ(s.long_groups, long_groups);
    ASSERT_EQ(s.start_order.size(), static_cast<size_t>(s.groups));
    // The first command of the group that starts first makes the mask.
    size_t first = 0;
    while (s.commands[first].group != s.start_order[0]) ++first;
    std::string word, rest;
    ASSERT_TRUE(parse_command_line(lines[s.commands[first].line], word, rest));
    EXPECT_TRUE(word == "raster" || word == "imp") << word;
    EXPECT_EQ(lines[s.commands[first].line + 2].rfind("Import file type: 3", 0), std::string::npos);
    // Every command but q is in the stretch.
    size_t commands = 0;
    for (const std::string& line : lines) commands += parse_command_line(line, word, rest);
    EXPECT_EQ(s.commands.size(), commands - 1);
  }
}

// A command's failure is contained when no later command of the stretch
// names a raster it names.
TEST(ScriptPlan, MarksTheCommandsWhoseFailureNothingLaterSees) {
  const std::vector<std::string> script = {
      "Command: resc",
      "Old file: base",
      "New file: x",                      // 0: x read by 2
      "Command: HEAD out 1,1,,,,,,,,-1",  // 1: out not named again
      "Command: wind",
      "Old file: X.VRN",
      "New file: y",  // 2: y erased by 4
      "Command: resc",
      "Old file: base",
      "New file: z",  // 3: z edited by 5
      "Command: erase",
      "File: y",                       // 4
      "Command: HEAD Z 1,1,,,,,,,7"};  // 5
  const std::vector<Stretch> plan = plan_script(script);
  ASSERT_EQ(plan.size(), 1u);
  std::string contained;
  for (const PlannedCommand& c : plan[0].commands) contained += c.failure_contained ? '1' : '0';
  EXPECT_EQ(contained, "010011");
  EXPECT_EQ(plan[0].long_groups, 0);
}

// A group with an area-wide command is long only beside many short ones: a
// boundary rasterised for every sheet makes none of them long.
TEST(ScriptPlan, AreaChainsAreLongOnlyAmongManyShortOnes) {
  auto sheet = [](const std::string& n) {
    return std::vector<std::string>{"Command: raster",  "Digitizer file: d" + n + ".dgt",
                                    "VORN file: m" + n, "Command: clip",
                                    "Clip file: m" + n, "Old file: t" + n,
                                    "New file: c" + n};
  };
  auto quad = [](const std::string& n) {
    return std::vector<std::string>{"Command: resc", "Old file: base", "New file: q" + n};
  };
  std::vector<std::string> sheets, quads = sheet("0");
  for (const char* n : {"1", "2", "3", "4", "5"}) {
    sheets = sheets + sheet(n);
    quads = quads + quad(n);
  }
  ASSERT_EQ(plan_script(sheets).size(), 1u);
  EXPECT_EQ(plan_script(sheets)[0].long_groups, 0);
  ASSERT_EQ(plan_script(quads).size(), 1u);
  EXPECT_EQ(plan_script(quads)[0].long_groups, 1);
  EXPECT_EQ(plan_script(quads)[0].start_order.front(), 0);
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

// The words of the commands a plan runs in stretches, and of those it runs
// alone, counted by word.
struct PlanWords {
  std::map<std::string, int> in_stretches, alone;
};

PlanWords plan_words(const std::vector<std::string>& lines) {
  PlanWords words;
  std::set<size_t> planned;
  for (const Stretch& s : plan_script(lines))
    for (const PlannedCommand& c : s.commands) planned.insert(c.line);
  std::string word, rest;
  for (size_t i = 0; i < lines.size(); ++i)
    if (parse_command_line(lines[i], word, rest) && word != "q")
      ++(planned.count(i) ? words.in_stretches : words.alone)[word];
  return words;
}

// TASHEN aligns every sheet onto the first. Joined to it, all the sheets'
// chains would be one group; the stretch ends before the second al instead,
// and the al's of the sheets made before it are a stretch of their own, one
// group each (a header change each). MORVIK's al of each sheet's mask onto
// the sheet stays in its stretch.
TEST(ScriptPlan, SheetsAlignedOntoTheFirstKeepTheirGroups) {
  const std::vector<std::string> tashen = split_script_lines(vorn::test::read_file(
      vorn::test::source_path("tashen/tests/golden/twenty_five_sheets_024k_dgt_clip_buffer/"
                              "run-1.vrc")));
  const std::vector<Stretch> plan = plan_script(tashen);
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan[0].groups, 24);  // 25 sheets, the first two joined by their al
  ASSERT_GE(plan.size(), 2u);
  EXPECT_EQ(plan[1].groups, 23);
  const PlanWords t = plan_words(tashen);
  EXPECT_EQ(t.in_stretches.at("imp"), 25);
  EXPECT_EQ(t.in_stretches.at("al"), 1 + 23);
  EXPECT_EQ(t.alone.at("al"), 1);  // the area mask's al onto the result

  const std::vector<std::string> morvik = split_script_lines(vorn::test::read_file(
      vorn::test::source_path("morvik/tests/golden/eleven_sheets/run-2.vrc")));
  const PlanWords m = plan_words(morvik);
  // Each sheet's mask onto the sheet, and the sheets onto the first.
  EXPECT_EQ(m.in_stretches.at("al"), 11 + 10);
}

}  // namespace
}  // namespace vorn::host
