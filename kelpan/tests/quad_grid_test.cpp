// The quad grid: ids, DOQ base names, corners and the zone of a file name.
#include "kelpan/quad_grid.hpp"

#include <gtest/gtest.h>

#include "common/run_state.hpp"
#include "testsupport/captured_state.hpp"
#include "testsupport/corners.hpp"

namespace vorn::kelpan {
namespace {

using Capture = vorn::test::CapturedState<KelpanState>;

TEST(QuadId, RowsBelowTenCarryALeadingZero) {
  EXPECT_EQ(quad_id(1, 5), "0105");
  EXPECT_EQ(quad_id(9, 63), "0963");
  EXPECT_EQ(quad_id(10, 1), "1001");
  EXPECT_EQ(quad_id(12, 63), "1263");
  EXPECT_EQ(quad_id(48, 63), "4863");
}

struct GridCase {
  const char* id;
  const char* name;
  double north, south, east, west;
};

class QuadCorners : public ::testing::TestWithParam<GridCase> {};

TEST_P(QuadCorners, NameAndCornersFollowTheGrid) {
  const GridCase& c = GetParam();
  Capture cap;
  EXPECT_EQ(quad_file_base(quad_number(c.id)), c.name);
  get_coords(cap.state, c.id);
  vorn::test::expect_corners(cap.state.quad_corners, c.north, c.south, c.east, c.west);
  EXPECT_TRUE(cap.out.str().empty());
}

// Row r, column c spans latitudes 49.5 - (r + 1)/8 to 49.5 - r/8 and
// longitudes -97.375 + c/8 to -97.25 + c/8.
INSTANTIATE_TEST_SUITE_P(
    Grid, QuadCorners,
    ::testing::Values(GridCase{"0101", "O4909747", 49.375, 49.25, -97.125, -97.25},
                      GridCase{"0103", "O4909641", 49.375, 49.25, -96.875, -97.0},
                      GridCase{"4863", "O4308937", 43.5, 43.375, -89.375, -89.5},
                      GridCase{"0402", "O4809708", 49.0, 48.875, -97.0, -97.125},
                      // eastern column of a block: cell 08
                      GridCase{"0410", "O4809608", 49.0, 48.875, -96.0, -96.125},
                      // south-western cell of a block: 57
                      GridCase{"3503", "O4509657", 45.125, 45.0, -96.875, -97.0},
                      GridCase{"3535", "O4509257", 45.125, 45.0, -92.875, -93.0}));

TEST(QuadEnvelopeTest, EnvelopeIsTheExtremesOfTheFourCornersInZone15) {
  Capture cap;
  get_coords(cap.state, "3535");
  const QuadEnvelope& e = cap.state.quad_envelope;
  const SheetCorners& k = cap.state.quad_corners;
  // The western edge lies on 93 degrees west, the zone's central meridian.
  EXPECT_DOUBLE_EQ(k[1].easting, 500000.0);
  EXPECT_DOUBLE_EQ(k[2].easting, 500000.0);
  EXPECT_EQ(e.least_easting, std::min({k[0].easting, k[1].easting, k[2].easting, k[3].easting}));
  EXPECT_EQ(e.greatest_easting, std::max({k[0].easting, k[1].easting, k[2].easting, k[3].easting}));
  EXPECT_EQ(e.least_northing,
            std::min({k[0].northing, k[1].northing, k[2].northing, k[3].northing}));
  EXPECT_EQ(e.greatest_northing,
            std::max({k[0].northing, k[1].northing, k[2].northing, k[3].northing}));
  EXPECT_NEAR(e.least_northing, 4982950.384, 0.001);  // 45 N on 93 W
}

TEST(QuadEnvelopeTest, QuadWestOfZone15IsStillPlacedInZone15) {
  Capture cap;
  get_coords(cap.state, "0101");
  // In zone 14 its eastings would lie east of 600000.
  EXPECT_LT(cap.state.quad_envelope.greatest_easting, 300000.0);
}

TEST(GetCoords, MalformedNameIsFatal) {
  Capture cap;
  // -32728 gives the name O890990-30, whose block cell does not read.
  EXPECT_THROW(get_coords(cap.state, "-32728"), FatalStop);
  EXPECT_EQ(cap.out.str(), "\nFatal Error #6 in get_coords for: O890990-30\n");
}

struct ZoneCase {
  const char* name;
  int zone;
};

class ZoneOfName : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneOfName, LongitudeDigitsPickTheZone) {
  Capture cap;
  EXPECT_EQ(utm_zone_of_name(cap.state, GetParam().name), GetParam().zone);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ZoneOfName,
    ::testing::Values(ZoneCase{"O4909747.NEH", 14}, ZoneCase{"O4509640.SWH", 14},
                      ZoneCase{"O4509540.SWH", 15}, ZoneCase{"O4509340.NWH", 15},
                      ZoneCase{"O4509040.NWH", 15}, ZoneCase{"O4408901.SEH", 16},
                      ZoneCase{"E:\\DATA\\O4909747.NEC", 14}, ZoneCase{"data\\O4509257.SWC", 15},
                      // a "." in a directory does not move the digits
                      ZoneCase{"..\\doq.cd\\O4408901.SEH", 16}));

TEST(ZoneOfNameError, UnreadableDigitsAreFatal) {
  Capture cap;
  EXPECT_THROW(utm_zone_of_name(cap.state, "OXX0X9747.NEH"), FatalStop);
  EXPECT_EQ(cap.out.str(), "\nFatal Error determining zone for: OXX0X9747.NEH where lon100=0\n");
  Capture shortname;
  EXPECT_THROW(utm_zone_of_name(shortname.state, "AB.NEH"), FatalStop);
}

}  // namespace
}  // namespace vorn::kelpan
