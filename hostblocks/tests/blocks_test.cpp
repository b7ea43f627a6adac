/*
 * Checks the script blocks line by line, because the host reads each line as the answer to a
 * question and a changed blank or digit matters. Most tests set the needed state fields in a
 * ScriptFixture, open the script, call one function and compare the whole text, which also shows
 * that nothing extra was written. The profiles of the three tools are used in turn where their
 * number formats or descriptions differ.
 */
#include "hostblocks/blocks.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "common/frame.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::crlf;
using test::ScriptFixture;

// The target's name occurs twice, as the file to erase and as the new name; the source occurs
// once, as the old file.
TEST(EraseAndRename, WritesTheFiveLines) {
  ScriptFixture f(kelpan::profile);
  f.open();
  erase_and_rename(f.state, "t$3.vrn", "tmp$zone.vrn");
  EXPECT_EQ(f.script(), crlf({"Command: erase", "File: t$3.vrn", "Command: rename",
                              "Old file: tmp$zone.vrn", "New file: t$3.vrn"}));
}

TEST(EraseAndRename, CutsBothNamesToSixtyCharacters) {
  ScriptFixture f(morvik::profile);
  // The names differ in both letter and length, so a mix-up of the two, or a cut applied to only
  // one of them, shows in the script.
  const std::string target(70, 'T'), source(65, 'S');
  f.open();
  erase_and_rename(f.state, target, source);
  const std::string t60(60, 'T'), s60(60, 'S');
  EXPECT_EQ(f.script(), crlf({"Command: erase", "File: " + t60, "Command: rename",
                              "Old file: " + s60, "New file: " + t60}));
}

TEST(ProjectToZone15, WritesTheOldZoneAndResetsIt) {
  ScriptFixture f(kelpan::profile);
  // A zone other than 15, so that the test can tell the old zone in the script from the value left
  // in the state afterwards.
  f.state.sheet_zone = 16;
  f.open();
  project_to_zone_15(f.state, "t$2.vrn");
  EXPECT_EQ(f.script(), crlf({"Command: proj", "Old file: t$2.vrn", "UTM zone of old file: 16",
                              "New file: tmp$zone", "Description:", "UTM zone of new file: 15",
                              "Command: erase", "File: t$2.vrn", "Command: rename",
                              "Old file: tmp$zone.vrn", "New file: t$2.vrn"}));
  EXPECT_EQ(f.state.sheet_zone, 15);
}

struct InsideCase {
  const char* what;
  SheetBox box;
  bool inside;
};

// Starts from a box equal to the area and moves one edge at a time beyond it, so each of the four
// comparisons decides one case alone. Half a metre or less is enough to fall outside, which shows
// that the edges are compared unrounded.
TEST(SheetInsideArea, EqualEdgesCountAsInside) {
  const std::vector<InsideCase> cases = {
      {"equal edges", {500000, 510000, 5000000, 5010000}, true},
      {"strictly inside", {500001, 509999, 5000001, 5009999}, true},
      {"west outside", {499999.5, 510000, 5000000, 5010000}, false},
      {"east outside", {500000, 510000.5, 5000000, 5010000}, false},
      {"south outside", {500000, 510000, 4999999, 5010000}, false},
      {"north outside", {500000, 510000, 5000000, 5010000.1}, false},
  };
  // A plain state and console suffice here, since sheet_inside_area writes no script.
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  RunState state(morvik::profile, console);
  // The area lists both minimums before both maximums, while the boxes above list west, east,
  // south, north; swapping the two orders would still compile.
  state.aoi_extent = {500000, 5000000, 510000, 5010000};
  for (const InsideCase& c : cases) {
    state.sheet_box = c.box;
    EXPECT_EQ(sheet_inside_area(state), c.inside) << c.what;
  }
}

TEST(WindowCurrentSheet, KelpanWritesWholeMetresAndItsDescription) {
  ScriptFixture f(kelpan::profile);
  f.state.aoi_extent = {500000, 5000000, 510000, 5010000};
  // Partly outside on the west only: left is x_min, the rest the sheet's own edges.
  f.state.sheet_box = {495000, 505000, 5002000, 5008000};
  // A leftover from an earlier run, there to show that it is removed before the host is asked to
  // create a file of that name.
  test::write_file(f.dir / "tmp$wind.vrn", "old window");
  f.open();
  window_current_sheet(f.state, "t$4.vrn");
  EXPECT_EQ(f.script(), crlf({"Command: wind", "Window VORN or DGT file: E", "Old file: t$4.vrn",
                              "Use Row/column or X/Y coordinates: X", "Top Y coordinate: 5008000",
                              "Bottom Y coordinate: 5002000", "Left X coordinate: 500000",
                              "Right X coordinate: 505000", "New file: tmp$wind.VRN",
                              "Description: Created From window_quarter_quads Procedure",
                              "Command: erase", "File: t$4.vrn", "Command: rename",
                              "Old file: tmp$wind.vrn", "New file: t$4.vrn"}));
  // The script has only been written, not run, so it is the function itself that deleted the file.
  EXPECT_FALSE(test::file_exists(f.dir / "tmp$wind.vrn"));
}

// Each edge shows one side of the format. 5010000.75 becomes 5010000.8, nine characters in a field
// of eight, so a field grows rather than cuts the number. 505000.5 has eight characters in a field
// of nine, which gives the second blank after "Right X coordinate:". The left edge comes from the
// area, the other three from the sheet.
TEST(WindowCurrentSheet, DrgToolsWriteRealsInEightAndNineCharacters) {
  for (const ToolProfile* tool : {&morvik::profile, &tashen::profile}) {
    ScriptFixture f(*tool);
    f.state.aoi_extent = {499900, 4999900, 510100, 5010100};
    f.state.sheet_box = {495000.0, 505000.5, 5000000.3, 5010000.75};
    f.open();
    window_current_sheet(f.state, "t$1.vrn");
    EXPECT_EQ(f.script(),
              crlf({"Command: wind", "Window VORN or DGT file: E", "Old file: t$1.vrn",
                    "Use Row/column or X/Y coordinates: X", "Top Y coordinate: 5010000.8",
                    "Bottom Y coordinate: 5000000.3", "Left X coordinate: 499900.0",
                    "Right X coordinate:  505000.5", "New file: tmp$wind.VRN",
                    "Description:", "Command: erase", "File: t$1.vrn", "Command: rename",
                    "Old file: tmp$wind.vrn", "New file: t$1.vrn"}));
  }
}

// Regression: a sheet inside the area must get no erase and rename either,
// which would delete its raster.
TEST(WindowCurrentSheet, SheetWhollyInsideGetsNothing) {
  for (const ToolProfile* tool : {&kelpan::profile, &morvik::profile, &tashen::profile}) {
    ScriptFixture f(*tool);
    f.state.aoi_extent = {500000, 5000000, 510000, 5010000};
    // Equal to the area on all four edges, the tightest box that still counts as inside.
    f.state.sheet_box = {500000, 510000, 5000000, 5010000};
    test::write_file(f.dir / "tmp$wind.vrn", "kept");
    f.open();
    window_current_sheet(f.state, "t$1.vrn");
    EXPECT_EQ(f.script(), "");
    // The file survives because the function returns before it reaches delete_file.
    EXPECT_TRUE(test::file_exists(f.dir / "tmp$wind.vrn"));
  }
}

TEST(WindowSheets, ComputesEachBoxThenWindowsThatSheet) {
  ScriptFixture f(tashen::profile);
  f.state.aoi_extent = {500000, 5000000, 510000, 5010000};
  f.state.sheet_count = 3;
  const std::vector<SheetBox> boxes = {
      {495000, 505000, 5001000, 5009000},  // west outside
      {501000, 509000, 5001000, 5009000},  // inside
      {501000, 509000, 5005000, 5015000},  // north outside
  };
  std::vector<int16_t> asked;
  f.open();
  // Stands in for a tool's own box computation: it records the sheet number and sets sheet_box,
  // which window_current_sheet reads next. Sheets count from 1, the vector from 0.
  window_sheets(f.state, [&](int16_t i) {
    asked.push_back(i);
    f.state.sheet_box = boxes[i - 1];
  });
  // Checks that each sheet is asked for once and in ascending order, including the one that gets
  // no window.
  EXPECT_EQ(asked, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(f.script(), crlf({"Command: wind",
                              "Window VORN or DGT file: E",
                              "Old file: t$1.vrn",
                              "Use Row/column or X/Y coordinates: X",
                              "Top Y coordinate: 5009000.0",
                              "Bottom Y coordinate: 5001000.0",
                              "Left X coordinate: 500000.0",
                              "Right X coordinate:  505000.0",
                              "New file: tmp$wind.VRN",
                              "Description:",
                              "Command: erase",
                              "File: t$1.vrn",
                              "Command: rename",
                              "Old file: tmp$wind.vrn",
                              "New file: t$1.vrn",
                              "Command: wind",
                              "Window VORN or DGT file: E",
                              "Old file: t$3.vrn",
                              "Use Row/column or X/Y coordinates: X",
                              "Top Y coordinate: 5010000.0",
                              "Bottom Y coordinate: 5005000.0",
                              "Left X coordinate: 501000.0",
                              "Right X coordinate:  509000.0",
                              "New file: tmp$wind.VRN",
                              "Description:",
                              "Command: erase",
                              "File: t$3.vrn",
                              "Command: rename",
                              "Old file: tmp$wind.vrn",
                              "New file: t$3.vrn"}));
}

// With a count of 0 the loop must not run at all, so neither the callback nor the script sees a
// sheet.
TEST(WindowSheets, NoSheetsWritesNothing) {
  ScriptFixture f(morvik::profile);
  f.state.sheet_count = 0;
  int calls = 0;
  f.open();
  window_sheets(f.state, [&](int16_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(f.script(), "");
}

// The fill goes to tmp$fill, has its header edited there, and only then replaces the output. The
// HEAD command carries its answers on the same line, so the number of commas is part of what is
// checked.
TEST(FillOutput, FillsTheOutputAndPutsItInPlace) {
  ScriptFixture f(morvik::profile);
  f.state.output_name = std::string_view("PARKDRG.VRN");
  f.open();
  fill_output(f.state);
  EXPECT_EQ(f.script(),
            crlf({"Command: FILL", "Old file: PARKDRG.VRN", "New file: tmp$fill",
                  "Description:", "Fill option: 1", "Maximum gap to fill: 5",
                  "Command: HEAD tmp$fill,1,1,,,,,,,,", "Command: erase", "File: PARKDRG.VRN",
                  "Command: rename", "Old file: tmp$fill.vrn", "New file: PARKDRG.VRN"}));
}

}  // namespace
}  // namespace vorn
