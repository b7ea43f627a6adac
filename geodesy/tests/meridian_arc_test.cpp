// The meridian arc series and the consistency of the constant sets.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geodesy/geodesy.hpp"

namespace vorn {
namespace {

using geodesy::Ellipsoid;

TEST(MeridianArc, EquatorIsZeroAndSouthIsNegative) {
  EXPECT_EQ(meridian_arc(0.0), 0.0);
  EXPECT_EQ(meridian_arc(geodesy::clarke1866, 0.0), 0.0);
  const double phi = 45.0 * geodesy::deg_to_rad;
  EXPECT_EQ(meridian_arc(-phi), -meridian_arc(phi));
}

TEST(MeridianArc, GrsFormIsTheGrs80Set) {
  for (double deg : {1.0, 43.375, 45.0, 49.375, 80.0})
    EXPECT_EQ(meridian_arc(deg * geodesy::deg_to_rad),
              meridian_arc(geodesy::grs80, deg * geodesy::deg_to_rad));
}

// Against the exact GRS 80 arc lengths; the series stops at e^6, which costs
// up to about 1.6 cm at these latitudes.
TEST(MeridianArc, KnownArcLengths) {
  const struct {
    double degrees;
    double metres;
  } cases[] = {{45.0, 4984944.378}, {90.0, 10001965.729}};
  for (const auto& c : cases)
    EXPECT_NEAR(meridian_arc(c.degrees * geodesy::deg_to_rad), c.metres, 0.02) << c.degrees;
  // The Clarke 1866 quarter meridian is the shorter one.
  EXPECT_LT(meridian_arc(geodesy::clarke1866, std::numbers::pi / 2),
            meridian_arc(std::numbers::pi / 2) - 50.0);
}

// Each derived number of a set must follow from its a and e^2: a typo in one
// digit of the table shows here.
TEST(Constants, DerivedValuesFollowFromAxisAndEccentricity) {
  const struct {
    const char* name;
    const Ellipsoid& el;
  } sets[] = {{"GRS 80", geodesy::grs80}, {"Clarke 1866", geodesy::clarke1866}};
  for (const auto& s : sets) {
    const long double a = s.el.a, e2 = s.el.e2, e4 = e2 * e2, e6 = e4 * e2;
    const long double ep2 = e2 / (1 - e2);
    const auto rel = [](long double got, long double want) {
      return static_cast<double>(std::fabs((got - want) / want));
    };
    EXPECT_LT(rel(s.el.ep2, ep2), 1e-15) << s.name;
    EXPECT_LT(rel(s.el.A0, a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256)), 1e-15) << s.name;
    EXPECT_LT(rel(s.el.A2, a * (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024)), 1e-14) << s.name;
    EXPECT_LT(rel(s.el.A4, a * (15 * e4 / 256 + 45 * e6 / 1024)), 1e-14) << s.name;
    EXPECT_LT(rel(s.el.A6, a * (35 * e6 / 3072)), 1e-14) << s.name;
    EXPECT_LT(rel(s.el.ep2_58, 58 * ep2), 1e-15) << s.name;
    EXPECT_LT(rel(s.el.ep2_330, 330 * ep2), 1e-15) << s.name;
  }
  const auto& g = geodesy::grs80;
  const auto& inv = geodesy::grs80_inverse;
  EXPECT_DOUBLE_EQ(inv.one_minus_e2, 1 - g.e2);
  EXPECT_DOUBLE_EQ(inv.a_one_minus_e2, g.a * (1 - g.e2));
  EXPECT_DOUBLE_EQ(inv.ep2_9, 9 * g.ep2);
  EXPECT_DOUBLE_EQ(inv.ep2_252, 252 * g.ep2);
  EXPECT_DOUBLE_EQ(inv.ep2_8, 8 * g.ep2);
}

TEST(Constants, ProjectionNumbers) {
  EXPECT_EQ(geodesy::k0, 0.9996);
  EXPECT_EQ(geodesy::false_easting, 500000.0);
  EXPECT_EQ(geodesy::deg_to_rad, std::numbers::pi / 180);
}

}  // namespace
}  // namespace vorn
