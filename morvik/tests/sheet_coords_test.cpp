// Sheet names decoded into their 7.5-minute cells, the cells' corners in zone
// 15 NAD27 metres, and the test of a sheet against the area.
#include "morvik/sheet_coords.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "morvik/morvik_state.hpp"
#include "testsupport/captured_state.hpp"

namespace vorn::morvik {
namespace {

// One name and what it must decode to. Row and column count from 0, so A1 is 0, 0 and H8 is 7, 7.
// When error is not 0 the remaining fields are mere fillers.
struct DecodeCase {
  const char* name;
  int error;
  double latitude;
  double longitude;
  int zone;
  int row;
  int column;
};

TEST(MorvikDecodeSheetName, ReadsBlockRowColumnAndZone) {
  // Characters 1 and 2 hold the latitude, 3 to 5 the longitude, 6 the row letter and 7 the column
  // digit. A bad latitude gives error 4, a bad longitude error 5. The longitude is the block's
  // east edge: block 95 reaches from 95 to 96 degrees west and so still lies in zone 15, which
  // spans 90 to 96.
  const std::vector<DecodeCase> cases = {
      {"O44093A1", 0, 44, 93, 15, 0, 0},
      {"O44093A1.TIF", 0, 44, 93, 15, 0, 0},  // the name as listed on the CD
      {"O44093H8", 0, 44, 93, 15, 7, 7},
      {"o44093b2.tif", 0, 44, 93, 15, 1, 1},  // lower case decodes alike
      {"P47096C3.TIF", 0, 47, 96, 14, 2, 2},  // west of 95 degrees: zone 14
      {"O46095A1", 0, 46, 95, 15, 0, 0},      // 95 itself stays in zone 15
      {"O46090A1", 0, 46, 90, 15, 0, 0},
      {"O46089A1", 0, 46, 89, 16, 0, 0},   // east of 89 degrees: zone 16
      {"O 4093A1", 0, 4, 93, 15, 0, 0},    // leading blank in the latitude
      {"O44093Z9", 0, 44, 93, 15, 25, 8},  // out-of-block row and column are no error
      {"O44093AX", 0, 44, 93, 15, 0, -1},  // a non-digit column reads as 0
      {"OXX093A1.TIF", 4, 0, 0, 15, 0, 0},
      {"O4 093A1.TIF", 4, 0, 0, 15, 0, 0},  // a trailing blank is not a number
      {"O.T.TIF", 4, 0, 0, 15, 0, 0},
      {"O44X93A1.TIF", 5, 0, 0, 15, 0, 0},
      {"O44.TIF", 5, 0, 0, 15, 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SheetCell cell = decode_sheet_name(c.name);
    EXPECT_EQ(cell.error, c.error);
    // A failed decode promises only its error number, so the other fields are not compared.
    if (c.error != 0) continue;
    EXPECT_EQ(cell.block_latitude, c.latitude);
    EXPECT_EQ(cell.block_longitude, c.longitude);
    EXPECT_EQ(cell.zone, c.zone);
    EXPECT_EQ(cell.row, c.row);
    EXPECT_EQ(cell.column, c.column);
  }
}

// Longitudes are negative to the west here, while the decoded block longitude is a positive number
// of degrees.
struct CornerCase {
  const char* name;
  int corner;  // 0 NE, 1 NW, 2 SW, 3 SE
  double latitude;
  double longitude;
  double easting;
  double northing;
};

TEST(MorvikCellCorners, DegreesAndZone15Metres) {
  // A cell is an eighth of a degree on each side, counted north and west from the block's
  // south-east corner. For H8 the north-west corner is 44 + 8 * 0.125 = 45.0 and -(93 + 8 * 0.125)
  // = -94.0. The meridian at -93 is the middle of zone 15, which is why corners on it have an
  // easting of exactly 500000.
  const std::vector<CornerCase> cases = {
      {"O44093A1", 0, 44.125, -93.0, 500000.000, 4885540.138},
      {"O44093A1", 1, 44.125, -93.125, 489999.011, 4885547.734},
      {"O44093A1", 2, 44.0, -93.125, 489977.947, 4871664.242},
      {"O44093A1", 3, 44.0, -93.0, 500000.000, 4871656.648},
      {"O44093H1", 0, 45.0, -93.0, 500000.000, 4982733.209},
      {"O44093H8", 1, 45.0, -94.0, 421182.371, 4983219.592},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " corner " + std::to_string(c.corner));
    SheetCorners corners = cell_corners(decode_sheet_name(c.name));
    const Corner& k = corners[static_cast<size_t>(c.corner)];
    // Eighths of a degree are exact in binary, so the degrees need no tolerance of their own. The
    // metres are listed to three decimals and are compared to a millimetre.
    EXPECT_DOUBLE_EQ(k.latitude, c.latitude);
    EXPECT_DOUBLE_EQ(k.longitude, c.longitude);
    EXPECT_NEAR(k.easting, c.easting, 0.001);
    EXPECT_NEAR(k.northing, c.northing, 0.001);
  }
}

TEST(MorvikCellCorners, OtherZonesAreStillComputedInZone15) {
  // A zone 14 sheet lies west of the zone 15 band: its eastings are far below
  // 500000 and grow toward the east, north-east being east of north-west.
  SheetCorners west = cell_corners(decode_sheet_name("O46096A1"));
  EXPECT_LT(west[1].easting, west[0].easting);
  // In its own zone 14 this sheet would lie east of the central meridian, above 500000, so the
  // bound fails if the sheet's zone is used. The 700000 below does the same for zone 16, where the
  // sheet would lie west of the middle.
  EXPECT_LT(west[0].easting, 350000.0);
  SheetCorners east = cell_corners(decode_sheet_name("O46089A1"));
  EXPECT_GT(east[3].easting, 700000.0);
  EXPECT_GT(east[0].northing, east[3].northing);
}

TEST(MorvikBoxOfCorners, SmallestAndLargestOfTheFourCorners) {
  // The grid is turned slightly against the meridians, so the extremes come from different
  // corners: west is the south-west corner's easting, not the north-west's 489999.011, and north
  // is the north-west corner's northing, not the north-east's 4885540.138.
  SheetBox box = box_of_corners(cell_corners(decode_sheet_name("O44093A1")));
  EXPECT_NEAR(box.west, 489977.947, 0.001);
  EXPECT_NEAR(box.east, 500000.000, 0.001);
  EXPECT_NEAR(box.south, 4871656.648, 0.001);
  EXPECT_NEAR(box.north, 4885547.734, 0.001);
}

class MorvikGetCoords : public ::testing::Test, protected vorn::test::CapturedState<MorvikState> {};

TEST_F(MorvikGetCoords, WritesItsLineAndSetsTheSheet) {
  // Starts from a zone no sheet here has, so that the 16 below must come from the call.
  state.sheet_zone = 0;
  get_coords(state, "O46089A1.TIF");
  EXPECT_EQ(out.str(), "Determining quardinates for: O46089A1.TIF\n");
  EXPECT_EQ(state.sheet_zone, 16);
  EXPECT_EQ(state.sheet_corners[0].latitude, 46.125);
  // East of the central meridian the meridians lean the other way, so here the north-west corner
  // is the westernmost one, not the south-west as for O44093A1.
  EXPECT_EQ(state.sheet_box.west, state.sheet_corners[1].easting);
}

TEST_F(MorvikGetCoords, UndecodableNamesAreFatal) {
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"OXX093A1.TIF", "Fatal Error #4 in get_coords for: OXX093A1.TIF"},
                        Case{"O44X93A1.TIF", "Fatal Error #5 in get_coords for: O44X93A1.TIF"}}) {
    // Empties the captured text, so that each name is compared with its own output only.
    out.str("");
    EXPECT_THROW(get_coords(state, c.name), FatalStop);
    // The progress line comes out before the failure, then a blank line and the message, which
    // carries the decoder's error number.
    EXPECT_EQ(out.str(),
              "Determining quardinates for: " + std::string(c.name) + "\n\n" + c.message + "\n");
  }
}

struct IntersectCase {
  const char* what;
  AoiExtent extent;
  bool intersects;
};

TEST(MorvikSheetIntersects, InclusiveBoundsOnBothAxes) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  RunState state(morvik::profile, console);
  // The box lists west, east, south, north, while the extents below list x_min, y_min, x_max,
  // y_max. Both axes must overlap: an x_min of 500000 still touches the east edge, 500001 does
  // not.
  state.sheet_box = {490000.0, 500000.0, 4870000.0, 4885000.0};
  const std::vector<IntersectCase> cases = {
      {"inside", {492000, 4875000, 495000, 4880000}, true},
      {"containing", {480000, 4860000, 510000, 4890000}, true},
      {"x_min on the east edge", {500000, 4875000, 505000, 4880000}, true},
      {"x_max on the west edge", {485000, 4875000, 490000, 4880000}, true},
      {"corner touch", {500000, 4885000, 505000, 4890000}, true},
      {"west only", {480000, 4875000, 495000, 4880000}, true},
      {"a metre east", {500001, 4875000, 505000, 4880000}, false},
      {"a metre north", {492000, 4885001, 495000, 4890000}, false},
      {"x overlap only", {492000, 4890000, 495000, 4895000}, false},
      {"y overlap only", {510000, 4875000, 515000, 4880000}, false},
      {"spanning x, south of it", {480000, 4850000, 510000, 4860000}, false},
  };
  for (const IntersectCase& c : cases) {
    SCOPED_TRACE(c.what);
    state.aoi_extent = c.extent;
    EXPECT_EQ(sheet_intersects(state), c.intersects);
  }
}

}  // namespace
}  // namespace vorn::morvik
