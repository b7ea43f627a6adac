// The published example values of the UTM conversions, to the millimetre, and
// the exact values the sheet edge tests depend on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geodesy/geodesy.hpp"
#include "platform/errors.hpp"

namespace vorn {
namespace {

constexpr double kMillimetre = 0.0005;  // half a millimetre: agreement to the printed digit

struct ForwardCase {
  const char* what;
  double lat;
  double lon;
  double easting;
  double northing;
};

TEST(GeoToUtm, Zone15ExampleValues) {
  const ForwardCase cases[] = {
      {"on the central meridian", 45.0, -93.0, 500000.000, 4982950.384},
      {"one degree west", 45.0, -94.0, 421184.697, 4983436.752},
      {"north-east, three degrees east", 48.0, -90.0, 723775.916, 5320655.773},
      {"south-west, three degrees west", 44.0, -96.0, 259473.679, 4876249.111},
      {"southern hemisphere, no false northing", -10.0, -93.0, 500000.000, -1105412.486},
  };
  for (const auto& c : cases) {
    double e = 0, n = 0;
    geo_to_utm(15, c.lat, c.lon, e, n);
    EXPECT_NEAR(e, c.easting, kMillimetre) << c.what;
    EXPECT_NEAR(n, c.northing, kMillimetre) << c.what;
  }
}

TEST(GeoToUtmNad27, ExampleValues) {
  const ForwardCase cases[] = {
      {"on the central meridian", 45.0, -93.0, 500000.000, 4982733.209},
      {"one degree west", 45.0, -94.0, 421182.371, 4983219.592},
  };
  for (const auto& c : cases) {
    double e = 0, n = 0;
    geo_to_utm_nad27(c.lat, c.lon, e, n);
    EXPECT_NEAR(e, c.easting, kMillimetre) << c.what;
    EXPECT_NEAR(n, c.northing, kMillimetre) << c.what;
  }
}

TEST(GeoToUtmNad27, DiffersFromNad83OnlyByTheEllipsoid) {
  double e27 = 0, n27 = 0, e83 = 0, n83 = 0;
  geo_to_utm_nad27(45.0, -94.0, e27, n27);
  geo_to_utm(15, 45.0, -94.0, e83, n83);
  EXPECT_NEAR(n83 - n27, 217.16, 0.01);
  EXPECT_NEAR(e83 - e27, 2.326, 0.001);
}

// Exact-touch tests of sheets and windows rely on these being exact, not
// merely close: the regression guarded is 499999.999999999 from a central
// meridian one unit in the last place off.
TEST(GeoToUtm, CentralMeridianGivesExactFalseEasting) {
  const struct {
    int16_t zone;
    double lon;
  } meridians[] = {{14, -99.0}, {15, -93.0}, {16, -87.0}};
  for (const auto& m : meridians) {
    for (double lat : {-10.0, 0.0, 43.375, 45.0, 46.5, 49.375}) {
      double e = 0, n = 0;
      geo_to_utm(m.zone, lat, m.lon, e, n);
      EXPECT_EQ(e, 500000.0) << "zone " << m.zone << " lat " << lat;
    }
  }
  for (double lat : {43.375, 45.0, 49.375}) {
    double e = 0, n = 0;
    geo_to_utm_nad27(lat, -93.0, e, n);
    EXPECT_EQ(e, 500000.0) << "nad27 lat " << lat;
  }
}

TEST(GeoToUtm, EquatorGivesNorthingExactlyZero) {
  for (double lon : {-93.0, -94.0, -90.0, -96.5}) {
    double e = 1, n = 1;
    geo_to_utm(15, 0.0, lon, e, n);
    EXPECT_EQ(n, 0.0) << lon;
    geo_to_utm_nad27(0.0, lon, e, n);
    EXPECT_EQ(n, 0.0) << lon;
  }
}

TEST(GeoToUtm, SouthernNorthingIsNegativeMirrorOfNorthern) {
  double e_north = 0, n_north = 0, e_south = 0, n_south = 0;
  geo_to_utm(15, 10.0, -94.0, e_north, n_north);
  geo_to_utm(15, -10.0, -94.0, e_south, n_south);
  EXPECT_LT(n_south, 0.0);
  EXPECT_DOUBLE_EQ(n_south, -n_north);
  EXPECT_DOUBLE_EQ(e_south, e_north);
}

TEST(CentralMeridian, ZonesInDegrees) {
  const struct {
    int16_t zone;
    double degrees;
  } cases[] = {{1, -177.0}, {14, -99.0}, {15, -93.0}, {16, -87.0},
               {30, -3.0},  {31, 3.0},   {60, 177.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(central_meridian_degrees(c.zone), c.degrees) << c.zone;
    EXPECT_NEAR(central_meridian(c.zone) / geodesy::deg_to_rad, c.degrees, 1e-12) << c.zone;
  }
}

TEST(CentralMeridian, Zone15IsTheFixedNad27Meridian) {
  EXPECT_EQ(central_meridian(15), -1.6231562043547265);
  EXPECT_EQ(central_meridian(15), geodesy::nad27_central_meridian);
  EXPECT_EQ(central_meridian(15), -93.0 * geodesy::deg_to_rad);
}

TEST(CentralMeridian, SixteenBitOverflowIsARuntimeError) {
  // 30 - zone in 16 bits, times 6: overflows for zones far from 1..60.
  for (int16_t zone : {int16_t{-32768}, int16_t{-5500}, int16_t{5500}, int16_t{32767}}) {
    try {
      central_meridian(zone);
      ADD_FAILURE() << "no error for zone " << zone;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), kArithmeticOverflow) << zone;
    }
  }
  EXPECT_NO_THROW(central_meridian(-5400));
  EXPECT_NO_THROW(central_meridian(5400));
}

TEST(UtmToGeo, ExampleValueReturnsItsGeographicPoint) {
  double lat = 0, lon = 0;
  utm_to_geo(15, 421184.697, 4983436.752, lat, lon);
  EXPECT_NEAR(lat, 45.0, 1e-8);
  EXPECT_NEAR(lon, -94.0, 1e-8);
}

TEST(UtmToGeo, CentralMeridianPointKeepsTheMeridian) {
  double lat = 0, lon = 0;
  utm_to_geo(15, 500000.0, 4982950.384, lat, lon);
  EXPECT_EQ(lon, -93.0);
  EXPECT_NEAR(lat, 45.0, 1e-8);
}

TEST(UtmToGeo, RoundTripReproducesTheInput) {
  // Near the central meridian the footpoint series (no sin 8mu term) bounds the
  // round trip at about 1e-9 degree; towards the state's edges, four degrees
  // out, the truncated D series give up to 1e-7 degree (about a centimetre).
  const struct {
    int16_t zone;
    double lat;
    double lon;
    double tolerance;  // degrees
  } points[] = {{15, 45.0, -94.0, 2e-9},  {15, 46.1, -93.0, 2e-9},     {14, 46.0, -98.5, 2e-9},
                {16, 44.25, -87.5, 2e-9}, {15, 0.5, -92.5, 2e-9},      {1, 10.0, -176.5, 2e-9},
                {60, 45.0, 177.5, 2e-9},  {15, 43.375, -89.375, 1e-7}, {15, 49.375, -97.25, 1e-7},
                {14, 46.0, -97.0, 1e-8}};
  for (const auto& p : points) {
    double e = 0, n = 0, lat = 0, lon = 0;
    geo_to_utm(p.zone, p.lat, p.lon, e, n);
    utm_to_geo(p.zone, e, n, lat, lon);
    EXPECT_NEAR(lat, p.lat, p.tolerance) << p.zone << " " << p.lat << " " << p.lon;
    EXPECT_NEAR(lon, p.lon, p.tolerance) << p.zone << " " << p.lat << " " << p.lon;
  }
}

TEST(UtmToGeo, EveryCallGivesTheSameBits) {
  // The footpoint coefficients are computed on the first call and reused.
  double lat1 = 0, lon1 = 0;
  utm_to_geo(15, 421184.697, 4983436.752, lat1, lon1);
  double other_lat = 0, other_lon = 0;
  utm_to_geo(16, 300000.0, 5100000.0, other_lat, other_lon);
  for (int i = 0; i < 3; ++i) {
    double lat = 0, lon = 0;
    utm_to_geo(15, 421184.697, 4983436.752, lat, lon);
    EXPECT_EQ(lat, lat1);
    EXPECT_EQ(lon, lon1);
  }
}

TEST(ChangeUtmZone, Zone14To15ExampleValue) {
  double e = 0, n = 0;
  geo_to_utm(14, 46.0, -97.0, e, n);
  EXPECT_NEAR(e, 654863.574, kMillimetre);
  EXPECT_NEAR(n, 5095992.155, kMillimetre);
  change_utm_zone(14, 15, e, n);
  EXPECT_NEAR(e, 190279.320, kMillimetre);
  EXPECT_NEAR(n, 5101830.715, kMillimetre);
}

TEST(ChangeUtmZone, ToTheSameZoneIsARoundTrip) {
  // A same-zone change is a round trip: a fraction of a millimetre.
  double e = 421184.697, n = 4983436.752;
  change_utm_zone(15, 15, e, n);
  EXPECT_NEAR(e, 421184.697, 1e-3);
  EXPECT_NEAR(n, 4983436.752, 1e-3);
}

TEST(ChangeUtmZone, ThereAndBackAgain) {
  // Four degrees from the zone-15 meridian the series leave a few millimetres.
  double e = 654863.574, n = 5095992.155;
  change_utm_zone(14, 15, e, n);
  change_utm_zone(15, 14, e, n);
  EXPECT_NEAR(e, 654863.574, 0.01);
  EXPECT_NEAR(n, 5095992.155, 0.01);
}

}  // namespace
}  // namespace vorn
