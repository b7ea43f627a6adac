/*
 * Tests the made-up landscape and the mapping between map frames and ground positions that the
 * sample data rests on. The landscape tests query points around area_centre() for feature, photo
 * grey and sheet colour. The frame tests compare projected positions with fixed figures and check
 * the datum shift in both directions.
 */
#include "sampledata/landscape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "sampledata/ground_frame.hpp"
#include "sampledata/render.hpp"

namespace vorn::sample {
namespace {

TEST(SampleLandscape, EveryFeatureAppearsNearTheArea) {
  GroundPoint c = area_centre();
  std::set<Feature> seen;
  std::set<uint8_t> colours;
  // A 3 km square at 3 m by 7 m steps, about 429,000 points, so that narrow features such as roads
  // and contours are hit.
  for (double dx = -1500; dx <= 1500; dx += 3) {
    for (double dy = -1500; dy <= 1500; dy += 7) {
      seen.insert(feature_at(c.x + dx, c.y + dy));
      uint8_t g = photo_grey(c.x + dx, c.y + dy);
      ASSERT_NE(g, 255) << "255 is the engine's no-data value";
      colours.insert(sheet_colour(c.x + dx, c.y + dy));
    }
  }
  for (Feature f : {Feature::field, Feature::woods, Feature::town, Feature::building, Feature::lake,
                    Feature::shore, Feature::contour, Feature::road})
    EXPECT_TRUE(seen.count(f)) << "feature " << int(f) << " missing";
  // Collar colours must stay out of the landscape: result_check.cpp counts any it finds inside the
  // outline, and could not tell a real collar from terrain.
  for (uint8_t v : colours) EXPECT_FALSE(is_collar_colour(v)) << "collar colour " << int(v);
  EXPECT_FALSE(colours.count(255));
}

TEST(SampleLandscape, IsAFunctionOfGroundPositionOnly) {
  GroundPoint c = area_centre();
  EXPECT_EQ(photo_grey(c.x + 12.5, c.y - 3.25), photo_grey(c.x + 12.5, c.y - 3.25));
  EXPECT_EQ(sheet_colour(c.x - 800, c.y + 2), sheet_colour(c.x - 800, c.y + 2));
  // Elevation is smooth: a metre apart it changes by well under a metre.
  for (double d = 0; d < 2000; d += 97)
    EXPECT_LT(std::abs(elevation(c.x + d, c.y) - elevation(c.x + d + 1, c.y)), 0.5);
}

TEST(SampleLandscape, RoadsShowInPhotoAndSheet) {
  GroundPoint c = area_centre();
  // A north-south section road runs 700 m west of a mile line through the centre.
  double road_x = c.x - 700 + 1609.344;
  EXPECT_EQ(feature_at(road_x, c.y + 333), Feature::road);
  EXPECT_EQ(sheet_colour(road_x, c.y + 333), colour::red);
  EXPECT_EQ(photo_grey(road_x, c.y + 333), 232);
}

TEST(SampleGroundFrame, AreaCentreIsAt46North96West) {
  GroundPoint c = area_centre();
  FrameMapper m({Datum::nad83, 15});
  std::vector<double> x{c.x}, y{c.y};
  m.to_geographic(x, y);
  // 96 degrees west is the boundary of UTM zones 14 and 15, so the area straddles both. The
  // tolerance is about a tenth of a millimetre.
  EXPECT_NEAR(x[0], -96.0, 1e-9);
  EXPECT_NEAR(y[0], 46.0, 1e-9);
}

TEST(SampleGroundFrame, ProjectsSheetCornersOnEachDatum) {
  struct Case {
    Datum datum;
    double lon, lat, easting, northing, tolerance;
  };
  const Case cases[] = {
      {Datum::nad27, -93.0, 44.125, 500000.000, 4885540.138, 0.005},
      {Datum::nad27, -93.125, 44.125, 489999.011, 4885547.734, 0.005},
      {Datum::nad27, -93.125, 44.0, 489977.947, 4871664.242, 0.005},
      {Datum::nad27, -94.0, 45.0, 421182.371, 4983219.592, 0.005},
  };
  for (const auto& c : cases) {
    FrameMapper m({c.datum, 15});
    Xy p = from_geographic(m, c.lon, c.lat);
    EXPECT_NEAR(p.x, c.easting, c.tolerance) << c.lon << " " << c.lat;
    EXPECT_NEAR(p.y, c.northing, c.tolerance) << c.lon << " " << c.lat;
  }
  // The box of grid cell 0101's projected corners, on GRS 80.
  FrameMapper m({Datum::nad83, 15});
  std::vector<double> x{-97.125, -97.25, -97.25, -97.125}, y{49.375, 49.375, 49.25, 49.25};
  m.from_geographic(x, y);
  // Away from the central meridian the cell is rotated in the grid, so each extreme comes from a
  // different corner: the least easting from the south-west one, the greatest northing from the
  // north-west one. All four have to be projected to get the box.
  EXPECT_NEAR(*std::min_element(x.begin(), x.end()), 190744.9, 0.1);
  EXPECT_NEAR(*std::max_element(x.begin(), x.end()), 200597.9, 0.1);
  EXPECT_NEAR(*std::min_element(y.begin(), y.end()), 5463439.8, 0.1);
  EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 5477834.8, 0.1);
}

TEST(SampleGroundFrame, Nad27PositionsTakeTheFixedDatumShift) {
  FrameMapper z15({Datum::nad27, 15});
  // Ground positions are on NAD83 in zone 15, so this point becomes (299985, 5090212).
  Xy g = to_ground(z15, {300000, 5090000});
  EXPECT_DOUBLE_EQ(g.x, 300000 - 15.0);
  EXPECT_DOUBLE_EQ(g.y, 5090000 + 212.0);

  // Zone 14 goes into zone 15 on its own ellipsoid first, then takes the shift.
  FrameMapper z14({Datum::nad27, 14});
  Xy own = from_geographic(z14, -96.05, 46.01);
  Xy via15 = from_geographic(z15, -96.05, 46.01);
  Xy ground = to_ground(z14, own);
  EXPECT_NEAR(ground.x, via15.x - 15, 1e-3);
  EXPECT_NEAR(ground.y, via15.y + 212, 1e-3);
  // The way back must undo both steps, the shift first and then the change of zone, to within a
  // millimetre.
  Xy back = from_ground(z14, ground);
  EXPECT_NEAR(back.x, own.x, 1e-3);
  EXPECT_NEAR(back.y, own.y, 1e-3);
}

}  // namespace
}  // namespace vorn::sample
