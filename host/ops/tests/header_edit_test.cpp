// Header edits: the one-line field lists the tools write, the dialogue
// values, and the datum and northing rules.
#include "host/ops/header_edit.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geodesy/constants.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/command.hpp"
#include "host/tests/fixtures.hpp"

namespace vorn::host {
namespace {

// The name ends at the first blank or comma, and just that one separator is dropped, along with a
// comma before the name. The count of commas left decides which field a value falls in: t$2.vrn is
// followed by nine commas, the first goes, and the eight left put 255 ninth. After "TMP$RAST.VRN "
// the blank goes instead, so all nine commas stay and 6553 is tenth.
TEST(HeadArguments, SplitsNameAndFieldsInEveryToolSpelling) {
  struct Case {
    const char* arguments;  // the text after the command word
    const char* name;
    const char* fields;
  };
  const Case cases[] = {
      {",t$1.vrn 1,1,,,,,,,255", "t$1.vrn", "1,1,,,,,,,255"},
      {",t$2.vrn,,,,,,,,,255", "t$2.vrn", ",,,,,,,,255"},
      {"t$3.vrn 1,1,,,,,,,255", "t$3.vrn", "1,1,,,,,,,255"},
      {"tmp$fill,1,1,,,,,,,,", "tmp$fill", "1,1,,,,,,,,"},
      {"tmp$rast 1,1,,,,,,,,6553", "tmp$rast", "1,1,,,,,,,,6553"},
      {"TMP$RAST.VRN ,,,,,,,,,6553", "TMP$RAST.VRN", ",,,,,,,,,6553"},
      {"PARK.VRN 1,1,,,,,,,,-1", "PARK.VRN", "1,1,,,,,,,,-1"},
      {"PARK.VRN", "PARK.VRN", ""},
  };
  for (const auto& c : cases) {
    std::string name, fields;
    split_head_arguments(c.arguments, name, fields);
    EXPECT_EQ(name, c.name) << c.arguments;
    EXPECT_EQ(fields, c.fields) << c.arguments;
  }
}

// Fields go by position, so a value's place is one more than the commas before it: eight commas
// put 255 ninth, nine put 6553 tenth. An empty field stays unset, which is not the same as zero:
// the last string sets offsite to 0, and that must arrive as a value.
TEST(HeadFields, OffsiteIsTheNinthAndTheMapCodeTheTenth) {
  HeaderEdit a = parse_head_fields("1,1,,,,,,,255");
  EXPECT_EQ(a.first_row, 1);
  EXPECT_EQ(a.first_column, 1);
  EXPECT_EQ(a.offsite, 255);
  EXPECT_FALSE(a.map_code);
  EXPECT_FALSE(a.top_y);
  HeaderEdit b = parse_head_fields(",,,,,,,,255");  // from "head,t$2.vrn,,,,,,,,,255"
  EXPECT_FALSE(b.first_row);
  EXPECT_EQ(b.offsite, 255);
  HeaderEdit c = parse_head_fields(",,,,,,,,,6553");
  EXPECT_FALSE(c.offsite);
  EXPECT_EQ(c.map_code, 6553);
  EXPECT_EQ(parse_head_fields("1,1,,,,,,,,-1").map_code, -1);
  HeaderEdit d = parse_head_fields("2,3,10.5,4.5,1.5,9.5,4,a note,0,7");
  EXPECT_EQ(d.first_row, 2);
  EXPECT_EQ(d.first_column, 3);
  EXPECT_EQ(d.top_y, 10.5);
  EXPECT_EQ(d.bottom_y, 4.5);
  EXPECT_EQ(d.left_x, 1.5);
  EXPECT_EQ(d.right_x, 9.5);
  EXPECT_EQ(d.cell_area, 4);
  EXPECT_EQ(d.description, "a note");
  EXPECT_EQ(d.offsite, 0);
  EXPECT_EQ(d.map_code, 7);
}

TEST(HeadFields, RefusesUnusableValues) {
  // One reason for refusal each: no number at all, an offsite beyond one byte, more than ten
  // fields, a map code of 40000 (6553 and -1 pass), and a fraction as a row number.
  for (const char* bad : {"x", "1,1,,,,,,,256", "1,1,,,,,,,,,,", "1,1,,,,,,,,40000", "1.5"})
    EXPECT_THROW(parse_head_fields(bad), CommandError) << bad;
}

// The alternates are centres of the outer cells: with cells of 2, the three rows lie at 5000, 4998
// and 4996 and the two columns at 1000 and 1002. Numbering from 7 and 9 lets a change to it, or
// its survival, show.
Raster three_by_two() {
  Raster r = test::grid({"12", "34", "56"}, 1000, 5000, 2);
  r.first_row = 7;
  r.first_column = 9;
  return r;
}

TEST(HeaderEditApply, RenumbersAndMovesWithoutTouchingCells) {
  Raster r = three_by_two();
  apply_header_edit(r, parse_head_fields("1,1,,,,,,,255"));
  EXPECT_EQ(r.first_row, 1);
  EXPECT_EQ(r.first_column, 1);
  EXPECT_EQ(r.offsite, 255);
  EXPECT_EQ(test::cells_of(r), (std::vector<std::string>{"12", "34", "56"}));
  // The size check's correction: whole-metre corner, extent rows x cell size.
  HeaderEdit fix;
  // Three rows have two steps between their centres, so the height is (6000 - 5990) / 2 = 5; two
  // columns have one, so the width is 105 - 100 = 5. The north edge lies half a cell above the top
  // centre, at 6002.5.
  fix.top_y = 6000;
  fix.bottom_y = 5990;
  fix.left_x = 100;
  fix.right_x = 105;
  apply_header_edit(r, fix);
  EXPECT_DOUBLE_EQ(r.cell_height, 5);
  EXPECT_DOUBLE_EQ(r.cell_width, 5);
  EXPECT_DOUBLE_EQ(r.north_edge(), 6002.5);
  EXPECT_EQ(r.datum, Datum::nad83);
  // A cell area makes square cells, the first centres staying.
  apply_header_edit(r, parse_head_fields(",,,,,,9"));
  // Area 9 gives sides of 3. From the top centre 6000 two steps down reach 5994, and from the left
  // centre 100 one step reaches 103.
  EXPECT_DOUBLE_EQ(r.cell_width, 3);
  EXPECT_DOUBLE_EQ(r.bottom_y, 5994);
  EXPECT_DOUBLE_EQ(r.right_x, 103);
}

// Guards: the outline too (it was lost, so that a later al or clip of a
// rasterised polygon resampled its cells instead of rasterising it again).
TEST(HeaderEditApply, LeavesTheRasterUnchangedWhenAValueIsUnusable) {
  Raster r = three_by_two();
  attach_outline(r, std::make_shared<const std::vector<Ring>>(), 1);
  HeaderEdit bad;
  bad.first_row = 32767;  // the last row would be 32769
  // A usable value beside the bad one: offsite must still be 255 afterwards, so nothing may be
  // written before the whole edit has been checked.
  bad.offsite = 0;
  EXPECT_THROW(apply_header_edit(r, bad), CommandError);
  EXPECT_EQ(r.first_row, 7);
  EXPECT_EQ(r.offsite, 255);
  HeaderEdit upside_down;
  // Above the top centre, 5000, which this edit leaves alone.
  upside_down.bottom_y = 6000;
  EXPECT_THROW(apply_header_edit(r, upside_down), CommandError);
  EXPECT_DOUBLE_EQ(r.bottom_y, 4996);
  EXPECT_EQ(r.cells.size(), 6u);
  EXPECT_NE(r.outline.get(), nullptr);
}

// The datum is inferred from the distance moved, and the result depends on the datum before: up
// 212 and left 15 turns NAD27 into NAD83, but on NAD83 it is just a move. A miss of 0.05 still
// counts as the shift, a miss of 0.2 does not. Adding or taking off the shortening offset switches
// the northing form, and both changes can come in one edit, as with 212 - n.
TEST(HeaderEditApply, DatumAndNorthingFormFollowTheShift) {
  struct Case {
    const char* what;
    Datum datum;
    bool short_northings;
    double dy, dx;  // the move of all four alternates
    Datum expected_datum;
    bool expected_short;
  };
  const double n = geodesy::shortened_northing_offset;
  const Case cases[] = {
      {"NAD27 to NAD83", Datum::nad27, false, 212, -15, Datum::nad83, false},
      {"one-decimal rounding", Datum::nad27, false, 212.05, -14.95, Datum::nad83, false},
      {"beyond the rounding", Datum::nad27, false, 212.2, -15, Datum::nad27, false},
      {"back to NAD27", Datum::nad83, false, -212, 15, Datum::nad27, false},
      {"shift on NAD83 is only a move", Datum::nad83, false, 212, -15, Datum::nad83, false},
      {"shortened", Datum::nad83, false, -n, 0, Datum::nad83, true},
      {"full again", Datum::nad83, true, n, 0, Datum::nad83, false},
      {"datum and shortened together", Datum::nad27, false, 212 - n, -15, Datum::nad83, true},
      {"shortening undoes the datum edit before it", Datum::nad83, false, -n - 212, 15,
       Datum::nad27, true},
      {"a small correction", Datum::nad27, false, 0.4, -0.3, Datum::nad27, false},
  };
  for (const auto& c : cases) {
    Raster r = three_by_two();
    r.datum = c.datum;
    r.short_northings = c.short_northings;
    HeaderEdit e;
    // An edit holds new positions, not distances, so each move is added to the present alternate.
    // All four move alike, which keeps the cell size.
    e.top_y = r.top_y + c.dy;
    e.bottom_y = r.bottom_y + c.dy;
    e.left_x = r.left_x + c.dx;
    e.right_x = r.right_x + c.dx;
    apply_header_edit(r, e);
    EXPECT_EQ(r.datum, c.expected_datum) << c.what;
    EXPECT_EQ(r.short_northings, c.expected_short) << c.what;
  }
  // Moving only some alternates is no shift of the raster.
  Raster r = three_by_two();
  r.datum = Datum::nad27;
  HeaderEdit top_only;
  // The same 212 and -15 as the datum shift, but bottom and right stay, so the raster is stretched
  // and NAD27 must hold.
  top_only.top_y = r.top_y + 212;
  top_only.left_x = r.left_x - 15;
  apply_header_edit(r, top_only);
  EXPECT_EQ(r.datum, Datum::nad27);
}

// An edit of a result whose cells wait: a window of it, made without the
// whole raster, is the window of the raster made whole and then edited.
TEST(HeaderEditWaiting, WindowsHoldWhatTheEditedWholeRasterHolds) {
  const Raster made = test::grid({"0123", "4567", "8901", "2345"}, 100.5, 203.5);
  int made_whole = 0;
  DeferredRaster waiting;
  waiting.header = made;
  // With the cells gone from the header, any cells in a result can come only from the two
  // functions below.
  waiting.header.cells = CellStore();
  // Counts its calls, so the test can tell whether a window was cut from the full raster.
  waiting.whole = [&] {
    ++made_whole;
    return Raster(made);  // a copy each time, as a command makes it
  };
  waiting.window = [&](CellRange rows, CellRange columns) {
    return window_cells(made, rows, columns);
  };
  // Each edit touches something a window must carry over: the value used outside the raster, the
  // codes and text, the numbering its first row and column are derived from, the position, or the
  // cell size. Area 4 makes cells of 2, so a window's corner moves even where its cell numbers do
  // not.
  const char* const edits[] = {
      "1,1,,,,,,,7",                   // offsite: the cells beyond the raster change
      ",,,,,,,,,6553",                 // map code alone
      "3,-2,,,,,,d,,",                 // numbering and description
      ",,210.5,207.5,90.5,93.5,,,9,",  // moved whole, and a new offsite
      ",,,,,,4,,0,",                   // cell area
  };
  struct Window {
    const char* what;
    CellRange rows, columns;
  };
  // Both ends of a range are included, as {3, 3} is one cell. The raster has rows and columns 0 to
  // 3, so {-2, 5} runs two rows past it at either end, and those cells must hold the edited
  // offsite.
  const Window windows[] = {
      {"inside", {1, 2}, {1, 3}},
      {"beyond every side", {-2, 5}, {-1, 6}},
      {"wholly outside", {6, 7}, {0, 1}},
      {"one cell", {3, 3}, {0, 0}},
  };
  for (const char* fields : edits) {
    SCOPED_TRACE(fields);
    const HeaderEdit edit = parse_head_fields(fields);
    // The edit is applied to the header alone; edited_waiting then gets the header before and
    // after it, together with the edit itself.
    Raster edited = waiting.header;
    apply_header_edit(edited, edit);
    const DeferredRaster kept = edited_waiting(waiting, waiting.header, edited, edit);
    // The reference takes the other order: edit the full raster first, cut the window from it
    // afterwards.
    Raster whole = made;
    apply_header_edit(whole, edit);
    for (const Window& w : windows) {
      SCOPED_TRACE(w.what);
      const Raster expected = window_cells(whole, w.rows, w.columns);
      const Raster got = kept.window(w.rows, w.columns);
      EXPECT_EQ(test::cells_of(got), test::cells_of(expected));
      EXPECT_EQ(got.first_row, expected.first_row);
      EXPECT_EQ(got.first_column, expected.first_column);
      EXPECT_DOUBLE_EQ(got.top_y, expected.top_y);
      EXPECT_DOUBLE_EQ(got.left_x, expected.left_x);
      EXPECT_DOUBLE_EQ(got.cell_width, expected.cell_width);
      EXPECT_EQ(got.offsite, expected.offsite);
      EXPECT_EQ(got.map_code, expected.map_code);
      EXPECT_EQ(got.description, expected.description);
    }
    // Checked before whole() is called below, since that call may raise the count.
    EXPECT_EQ(made_whole, 0);
    const Raster got = kept.whole();
    EXPECT_EQ(test::cells_of(got), test::cells_of(whole));
    EXPECT_EQ(got.offsite, whole.offsite);
    EXPECT_DOUBLE_EQ(got.bottom_y, whole.bottom_y);
    EXPECT_DOUBLE_EQ(got.right_x, whole.right_x);
    // Reset for the next edit, whose windows must again leave the count at zero.
    made_whole = 0;
  }
}

}  // namespace
}  // namespace vorn::host
