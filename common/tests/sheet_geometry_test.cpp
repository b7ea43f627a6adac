// Cell corners, the box around projected corners and the closed-range test.
#include "common/sheet_geometry.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

TEST(CornersOfCell, NorthEastNorthWestSouthWestSouthEast) {
  // The arguments are the north and south latitudes, then the east and west longitudes. All are
  // multiples of 1/8, which a double holds exactly, so exact comparison is sound.
  const SheetCorners k = corners_of_cell(49.375, 49.25, -97.125, -97.25);
  const struct {
    double latitude;
    double longitude;
  } expected[] = {{49.375, -97.125}, {49.375, -97.25}, {49.25, -97.25}, {49.25, -97.125}};
  for (size_t i = 0; i < k.size(); ++i) {
    SCOPED_TRACE("corner " + std::to_string(i));
    EXPECT_EQ(k[i].latitude, expected[i].latitude);
    EXPECT_EQ(k[i].longitude, expected[i].longitude);
    // The projected coordinates stay zero here; working out the corners does not project them.
    EXPECT_EQ(k[i].easting, 0.0);
    EXPECT_EQ(k[i].northing, 0.0);
  }
}

// Fills the corners in the order given and leaves the angles zero. Give one point per corner: a
// missing one would stay at (0, 0) and count in the box, and a surplus one would be written past
// the end.
SheetCorners projected(std::initializer_list<std::pair<double, double>> points) {
  SheetCorners corners{};
  size_t i = 0;
  for (const auto& [easting, northing] : points) {
    corners[i].easting = easting;
    corners[i].northing = northing;
    ++i;
  }
  return corners;
}

TEST(BoxOfCorners, LeastAndGreatestOfEachAxis) {
  // A skewed quadrilateral: no single corner holds two of the edges.
  const SheetBox box = box_of_corners(projected({{500000.0, 4885540.1},
                                                 {489999.0, 4885547.7},
                                                 {489977.9, 4871664.2},
                                                 {500011.5, 4871656.6}}));
  // West comes from the third corner, east and south from the fourth and north from the second, so
  // each axis has to be searched over all corners.
  EXPECT_EQ(box.west, 489977.9);
  EXPECT_EQ(box.east, 500011.5);
  EXPECT_EQ(box.south, 4871656.6);
  EXPECT_EQ(box.north, 4885547.7);
}

TEST(BoxOfCorners, StartValuesStandWhereNoCornerPassesThem) {
  // Negative coordinates never raise the -1 start, and none lies above 999999999.
  const SheetBox negative = box_of_corners(projected({{-5, -7}, {-3, -9}, {-4, -8}, {-6, -2}}));
  // West and south start at 999999999 and sink to the least value; east and north start at -1 and
  // only rise. So -6 replaces the west start, while -3, the greatest easting, leaves east at -1.
  EXPECT_EQ(negative.west, -6.0);
  EXPECT_EQ(negative.south, -9.0);
  EXPECT_EQ(negative.east, -1.0);
  EXPECT_EQ(negative.north, -1.0);
  const SheetBox huge = box_of_corners(projected({{2e9, 3e9}, {2e9, 3e9}, {2e9, 3e9}, {2e9, 3e9}}));
  EXPECT_EQ(huge.west, 999999999.0);
  EXPECT_EQ(huge.south, 999999999.0);
  EXPECT_EQ(huge.east, 2e9);
  EXPECT_EQ(huge.north, 3e9);
}

// Two ranges meet when each begins no later than the other ends. 10 to 20 touches 0 to 10 at the
// single point 10 and counts; 11 to 20 does not.
TEST(RangesMeet, ClosedRangesInBothForms) {
  const struct {
    const char* what;
    int32_t low, high, first, last;
    bool meet;
  } cases[] = {
      {"low end inside", 5, 20, 0, 10, true},       {"high end inside", -5, 3, 0, 10, true},
      {"both ends inside", 2, 8, 0, 10, true},      {"spanning", -5, 15, 0, 10, true},
      {"touching at last", 10, 20, 0, 10, true},    {"touching at first", -10, 0, 0, 10, true},
      {"a single point inside", 4, 4, 0, 10, true}, {"wholly below", -10, -1, 0, 10, false},
      {"wholly above", 11, 20, 0, 10, false},
  };
  for (const auto& c : cases) {
    // The same rows run as integers and as doubles, so both forms must agree at the touching ends.
    EXPECT_EQ(ranges_meet<int32_t>(c.low, c.high, c.first, c.last), c.meet) << c.what;
    EXPECT_EQ(ranges_meet<double>(c.low, c.high, c.first, c.last), c.meet) << c.what;
  }
}

TEST(RangesMeet, WholeMetresAgainstARealEdge) {
  // An area ending at 500000 meets a sheet from 500000.0 but not from 500000.4.
  EXPECT_TRUE(ranges_meet<double>(499000, 500000, 500000.0, 510000.0));
  // 500000 lies below 500000.4, so the area ends before the sheet begins.
  EXPECT_FALSE(ranges_meet<double>(499000, 500000, 500000.4, 510000.0));
}

}  // namespace
}  // namespace vorn
