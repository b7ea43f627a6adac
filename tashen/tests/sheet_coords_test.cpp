// Sheet corners at each scale, the projected box, the coordinate guards and
// the closed-interval test against the area.
#include "tashen/sheet_coords.hpp"

#include <gtest/gtest.h>

#include "tashen/scales.hpp"
#include "testsupport/captured_state.hpp"
#include "testsupport/corners.hpp"

namespace vorn::tashen {
namespace {

using Fixture = vorn::test::CapturedState<TashenState>;

// A sheet number at one scale and the edges expected for it, in degrees with west negative.
struct CornerCase {
  ScaleRow scale;
  const char* number;
  double north, south, east, west;
};

// In these cases the number gives the row and column, counted from 1 in steps of 0.125 degree
// south from 49.375 and east from -97.25, of the cell in the sheet's south-east corner. For 0302
// at 1:100,000, row 3 ends at 49.375 - 3 * 0.125 = 49.0 and column 2 at -97.25 + 2 * 0.125 =
// -97.0, the sheet's south and east edges. All edges are exact in binary, so they can be compared
// with ==.
TEST(SheetCoords, CornersAtEachScale) {
  const CornerCase cases[] = {
      {kScale24, "0101", 49.375, 49.25, -97.125, -97.25},
      {kScale24, "4863", 43.5, 43.375, -89.375, -89.5},
      {kScale24, "0401", 49.0, 48.875, -97.125, -97.25},
      {kScale24, "1205", 48.0, 47.875, -96.625, -96.75},
      {kScale100, "0302", 49.5, 49.0, -97.0, -98.0},
      {kScale100, "0702", 49.0, 48.5, -97.0, -98.0},
      {kScale100, "5166", 43.5, 43.0, -89.0, -90.0},
      {kScale250, "0310", 50.0, 49.0, -96.0, -98.0},
      {kScale250, "5158", 44.0, 43.0, -90.0, -92.0},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(std::string(c.scale.name) + " " + c.number);
    Fixture f;
    apply_scale(f.state, c.scale);
    get_sheet_coords(f.state, c.number);
    vorn::test::expect_corners(f.state.sheet_corners, c.north, c.south, c.east, c.west);
    EXPECT_TRUE(f.out.str().empty());
  }
}

TEST(SheetCoords, BoxOfTheNorthWestSheetIsTheBoundOfItsProjectedCorners) {
  Fixture f;
  apply_scale(f.state, kScale24);
  get_sheet_coords(f.state, "0101");
  EXPECT_EQ(f.state.base_latitude, 49.0);
  EXPECT_EQ(f.state.base_longitude, -97.0);
  const SheetBox& b = f.state.sheet_box;
  // Projected values are checked to 0.1 metre; the comparisons with the corners below are exact
  // because the box takes its values from them.
  EXPECT_NEAR(b.west, 190744.9, 0.1);
  EXPECT_NEAR(b.east, 200597.9, 0.1);
  EXPECT_NEAR(b.south, 5463439.8, 0.1);
  EXPECT_NEAR(b.north, 5477834.8, 0.1);
  // West of the central meridian the south-west corner is the westernmost and
  // the north-west corner the northernmost.
  EXPECT_EQ(b.west, f.state.sheet_corners[2].easting);
  EXPECT_EQ(b.north, f.state.sheet_corners[1].northing);
  // Meridians lean towards the central meridian going north, so here the north end of the east
  // edge lies furthest east. Parallels drop towards it, which makes the south-east corner the
  // southernmost.
  EXPECT_EQ(b.east, f.state.sheet_corners[0].easting);
  EXPECT_EQ(b.south, f.state.sheet_corners[3].northing);
}

TEST(SheetCoords, BoxUsesTheCornersOnBothSidesOfTheCentralMeridian) {
  // 1:250,000 sheet 2742 spans 94 to 92 degrees west, across 93 degrees.
  Fixture f;
  apply_scale(f.state, kScale250);
  get_sheet_coords(f.state, "2742");
  const SheetCorners& k = f.state.sheet_corners;
  EXPECT_EQ(k[0].longitude, -92.0);
  EXPECT_EQ(k[1].longitude, -94.0);
  const SheetBox& b = f.state.sheet_box;
  // Which corner is extreme changes from one side of the central meridian to the other, so the
  // bound has to be taken over all four.
  EXPECT_EQ(b.west, std::min({k[0].easting, k[1].easting, k[2].easting, k[3].easting}));
  EXPECT_EQ(b.east, std::max({k[0].easting, k[1].easting, k[2].easting, k[3].easting}));
  EXPECT_EQ(b.south, std::min({k[0].northing, k[1].northing, k[2].northing, k[3].northing}));
  EXPECT_EQ(b.north, std::max({k[0].northing, k[1].northing, k[2].northing, k[3].northing}));
  // The central meridian has easting 500000, so a sheet across it has one edge on each side of
  // that value.
  EXPECT_GT(b.east - 500000.0, 0.0);
  EXPECT_LT(b.west - 500000.0, 0.0);
}

// A scale name that matches no known scale must leave the earlier box alone; its first and last
// fields stand for the whole.
TEST(SheetCoords, UnknownScaleLeavesTheGeometry) {
  Fixture f;
  f.state.scale_name = "050K";
  f.state.sheet_box = {1, 2, 3, 4};
  get_sheet_coords(f.state, "0101");
  EXPECT_EQ(f.state.sheet_box.west, 1);
  EXPECT_EQ(f.state.sheet_box.north, 4);
}

struct GuardCase {
  const char* code;
  const char* routine;
  // True when the routine must end through ImmediateExit with code 1, false when it must throw
  // FatalStop.
  bool at_once;
  const char* message;
};

// Latitude is read from the two characters after the first and longitude from the next three.
// Latitude is checked first, so an empty code gives #4, while "O4" passes with the single digit 4
// and fails on longitude with #5. A space before the digits, as in " 97", is refused too.
TEST(SheetCoords, CodeWithoutDigitsIsFatalErrorFourOrFive) {
  const GuardCase cases[] = {
      {"OX9097C2", "get_024_coords", false, "\nFatal Error #4 in get_024_coords for: OX9097C2\n"},
      {"O490X7C2", "get_024_coords", false, "\nFatal Error #5 in get_024_coords for: O490X7C2\n"},
      {"O4", "get_250coords", false, "\nFatal Error #5 in get_250coords for: O4\n"},
      {"", "get_250coords", false, "\nFatal Error #4 in get_250coords for: \n"},
      {"OX9097C2", "get_100_coords", true, "\nFatal Error #4 in get_100_coords for: OX9097C2\n"},
      {"O49 97A1", "get_100_coords", true, "\nFatal Error #5 in get_100_coords for: O49 97A1\n"},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.code);
    Fixture f;
    bool fatal = false, at_once = false;
    try {
      read_code_base(f.state, c.code, c.routine, c.at_once);
    } catch (const FatalStop&) {
      fatal = true;
    } catch (const ImmediateExit& e) {
      at_once = true;
      EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(fatal, !c.at_once);
    EXPECT_EQ(at_once, c.at_once);
    // The message has to be printed before the throw, as nothing here prints it after the catch.
    EXPECT_EQ(f.out.str(), c.message);
  }
}

// The code holds degrees west without a sign: 089 becomes -89.0.
TEST(SheetCoords, CodeBaseReadsLatitudeAndNegatedLongitude) {
  Fixture f;
  read_code_base(f.state, "O43089D4", "get_024_coords", false);
  EXPECT_EQ(f.state.base_latitude, 43.0);
  EXPECT_EQ(f.state.base_longitude, -89.0);
}

struct IntersectCase {
  const char* what;
  // Ordered west, south, east, north, unlike SheetBox, which is west, east, south, north.
  AoiExtent area;
  bool expected;
};

// The area has whole-metre edges but the box keeps its fraction: an area ending at 1000 misses a
// west edge of 1000.5 and one ending at 1001 meets it. Cutting the box to integers would break the
// first. The cases wider than the sheet have no area corner inside it, so testing corners alone
// would miss them.
TEST(SheetIntersects, ClosedIntervals) {
  // Sheet box west 1000.5, east 2000, south 5000, north 6000.
  const IntersectCase cases[] = {
      {"touches the east edge", {2000, 5500, 2500, 5600}, true},
      {"one metre east", {2001, 5500, 2500, 5600}, false},
      {"touches the west edge inside the fraction", {500, 5500, 1000, 5600}, false},
      {"reaches over the west edge", {500, 5500, 1001, 5600}, true},
      {"touches the north edge", {1500, 6000, 1600, 6500}, true},
      {"one metre north", {1500, 6001, 1600, 6500}, false},
      {"touches the south edge", {1500, 4000, 1600, 5000}, true},
      {"one metre south", {1500, 4000, 1600, 4999}, false},
      {"touches the north-east corner only", {2000, 6000, 3000, 7000}, true},
      {"wholly inside the sheet", {1200, 5200, 1800, 5800}, true},
      {"wider than the sheet both ways", {500, 4500, 2500, 6500}, true},
      {"spans x but lies north", {500, 7000, 2500, 8000}, false},
      {"spans y but lies west", {0, 4500, 900, 6500}, false},
      {"wider in x, inside in y", {0, 5200, 3000, 5300}, true},
  };
  for (const IntersectCase& c : cases) {
    Fixture f;
    f.state.sheet_box = {1000.5, 2000.0, 5000.0, 6000.0};
    f.state.aoi_extent = c.area;
    EXPECT_EQ(sheet_intersects(f.state), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vorn::tashen
