/*
 * Recovers latitude and longitude from GRS 80 UTM metres. The northing, freed of the scale factor,
 * is taken as an arc length and turned into the latitude on the central meridian that has this
 * arc. Series in the scaled easting offset then correct that latitude and give the longitude
 * difference. The coefficients of the first step depend only on the ellipsoid, so they are kept
 * for later calls.
 */
#include <cmath>

#include "geodesy/geodesy.hpp"

namespace vorn {

namespace {

using ld = long double;

// e1 = (1 - sqrt(1 - e^2)) / (1 + sqrt(1 - e^2)) and its powers, each rounded
// to double once.
struct FootpointCoefficients {
  double e1;
  double e1_2;
  double e1_3;
  double e1_4;
};

FootpointCoefficients compute_footpoint_coefficients() {
  FootpointCoefficients k{};
  const ld root = std::sqrt(ld(geodesy::grs80_inverse.one_minus_e2));
  // The root stays in long double, but the powers below start from the already rounded e1, so the
  // order of these lines fixes their last bits.
  k.e1 = (1.0L - root) / (1.0L + root);
  k.e1_2 = ld(k.e1) * ld(k.e1);
  k.e1_3 = ld(k.e1) * ld(k.e1_2);
  k.e1_4 = ld(k.e1_2) * ld(k.e1_2);
  return k;
}

// Computed on the first inverse conversion and reused by every later one; the
// initialisation of a function-local static is thread-safe.
const FootpointCoefficients& footpoint_coefficients() {
  static const FootpointCoefficients cached = compute_footpoint_coefficients();
  return cached;
}

}  // namespace

void utm_to_geo(int16_t zone, double easting, double northing, double& lat, double& lon) {
  const geodesy::Ellipsoid& el = geodesy::grs80;
  const geodesy::InverseConstants& inv = geodesy::grs80_inverse;
  const double lambda0 = central_meridian(zone);
  const FootpointCoefficients& k = footpoint_coefficients();

  const double x = ld(easting) - ld(geodesy::false_easting);
  const double M = ld(northing) / ld(geodesy::k0);
  const double mu = ld(M) / ld(el.A0);
  // The decimal factors are exact in binary (0.84375 is 27/32); 151/96 is not, hence the division
  // in long double.
  const double phi1 = ld(mu) + (1.5L * k.e1 - 0.84375L * k.e1_3) * std::sin(2.0L * mu) +
                      (1.3125L * k.e1_2 - 1.71875L * k.e1_4) * std::sin(4.0L * mu) +
                      (151.0L * k.e1_3 / 96.0L) * std::sin(6.0L * mu);

  const double s1 = std::sin(ld(phi1));
  const double c1 = std::cos(ld(phi1));
  const double t1 = ld(s1) / ld(c1);
  const double N1 = ld(el.a) / std::sqrt(1.0L - ld(el.e2) * ld(s1) * ld(s1));
  const double T1 = ld(t1) * ld(t1);
  const double C1 = ld(el.ep2) * ld(c1) * ld(c1);
  const double w = 1.0L - ld(el.e2) * ld(s1) * ld(s1);
  const double R1 = ld(inv.a_one_minus_e2) / std::sqrt(ld(w) * ld(w) * ld(w));

  // An easting of 500000 makes D zero: every correction vanishes, the latitude is phi1 and the
  // longitude is the zone's meridian, -93 for zone 15.
  const double D = ld(x) / (ld(N1) * ld(geodesy::k0));
  const double D2 = ld(D) * ld(D);
  const double D3 = ld(D) * ld(D2);
  const double D4 = ld(D2) * ld(D2);
  const double D5 = ld(D) * ld(D4);
  const double D6 = ld(D3) * ld(D3);

  const ld tt = T1;
  const ld cc = C1;
  const double latitude =
      (ld(phi1) -
       (ld(N1) * ld(t1) / ld(R1)) *
           (ld(D2) / 2.0L -
            (5.0L + 3.0L * tt + 10.0L * cc - 4.0L * cc * cc - ld(inv.ep2_9)) * ld(D4) / 24.0L +
            (61.0L + 90.0L * tt + 298.0L * cc + 45.0L * tt * tt - ld(inv.ep2_252) -
             3.0L * cc * cc) *
                ld(D6) / 720.0L)) /
      ld(geodesy::deg_to_rad);
  // The division by c1 grows without bound towards the poles, where longitude has no meaning.
  const double longitude =
      ((ld(D) - (1.0L + 2.0L * tt + cc) * ld(D3) / 6.0L +
        (5.0L - 2.0L * cc + 28.0L * tt - 3.0L * cc * cc + ld(inv.ep2_8) + 24.0L * tt * tt) *
            ld(D5) / 120.0L) /
           ld(c1) +
       ld(lambda0)) /
      ld(geodesy::deg_to_rad);
  lat = latitude;
  lon = longitude;
}

}  // namespace vorn
