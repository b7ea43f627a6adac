/*
 * Projects latitude and longitude to UTM metres with one series used for both ellipsoids. The two
 * public functions only choose the ellipsoid and the central meridian; the shared routine takes
 * the arc length from meridian_arc and adds terms in the longitude difference. No state is kept
 * between calls.
 */
#include <cmath>

#include "geodesy/geodesy.hpp"

namespace vorn {

namespace {

using ld = long double;

// The forward series on one ellipsoid about central meridian `lambda0`
// (radians). Named intermediates are doubles; the formulas run in long double.
void forward(const geodesy::Ellipsoid& el, double lambda0, double lat, double lon, double& easting,
             double& northing) {
  const double phi = ld(lat) * ld(geodesy::deg_to_rad);
  const double lambda = ld(lon) * ld(geodesy::deg_to_rad);
  const double s = std::sin(ld(phi));
  const double c = std::cos(ld(phi));
  const double t = ld(s) / ld(c);
  const double N = ld(el.a) / std::sqrt(1.0L - ld(el.e2) * ld(s) * ld(s));
  const double T = ld(t) * ld(t);
  const double C = ld(el.ep2) * ld(c) * ld(c);
  // The difference is not wrapped at 180 degrees, so longitude and meridian must be on the same
  // turn: 179 against -177 counts as 356 degrees, not -4.
  const double A = (ld(lambda) - ld(lambda0)) * ld(c);
  const double M = meridian_arc(el, phi);

  // These powers stay in long double, unlike the named doubles above; storing them as doubles
  // could change the last bits of the results.
  const ld a1 = A;
  const ld a2 = a1 * a1;
  const ld a4 = a2 * a2;
  const ld a5 = a4 * a1;
  const ld a6 = a5 * a1;
  const ld tt = T;
  const ld cc = C;
  const double e = ld(geodesy::k0) * ld(N) *
                       (a1 + a2 * (1.0L - tt + cc) * a1 / 6.0L +
                        (5.0L - 18.0L * tt + tt * tt + 72.0L * cc - ld(el.ep2_58)) * a5 / 120.0L) +
                   ld(geodesy::false_easting);
  const double n =
      ld(geodesy::k0) *
      (ld(M) + ld(N) * ld(t) *
                   (a2 / 2.0L + (5.0L - tt + 9.0L * cc + 4.0L * cc * cc) * a4 / 24.0L +
                    (61.0L - 58.0L * tt + tt * tt + 600.0L * cc - ld(el.ep2_330)) * a6 / 720.0L));
  easting = e;
  northing = n;
}

}  // namespace

void geo_to_utm(int16_t zone, double lat, double lon, double& easting, double& northing) {
  forward(geodesy::grs80, central_meridian(zone), lat, lon, easting, northing);
}

void geo_to_utm_nad27(double lat, double lon, double& easting, double& northing) {
  forward(geodesy::clarke1866, geodesy::nad27_central_meridian, lat, lon, easting, northing);
}

}  // namespace vorn
