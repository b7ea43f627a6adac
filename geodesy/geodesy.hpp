#pragma once
// Geographic <-> UTM conversions on GRS 80 (NAD83) and Clarke 1866 (NAD27).
//
// Angles in and out are decimal degrees, latitude positive north, longitude
// positive east; eastings and northings are metres. No false northing is used:
// southern latitudes give negative northings. Nothing is validated; a latitude
// of exactly +-90 degrees is outside the domain (its tangent is infinite).
//
// Each formula is evaluated in long double and each named intermediate is rounded to double
// where it is stored, so results are reproducible to the last bit: a point on the central
// meridian of zones 14, 15 and 16 gets an easting of exactly 500000. Against an exact transverse
// Mercator the forward series agree to about 1.6 cm (the meridian arc stops at e^6) up to six
// degrees from the central meridian at mid-northern latitudes.
#include <cstdint>

#include "geodesy/constants.hpp"
#include "platform/checked.hpp"

namespace vorn {

// Central meridian of UTM zone `zone` in whole degrees: 6 zone - 183, formed
// as -(6 (30 - zone) + 3) in 16-bit integer arithmetic (an overflow, for zones
// far outside 1..60, is the run-time error 215). Inline: the engine takes it
// without linking the conversions.
inline int16_t central_meridian_degrees(int16_t zone) {
  const int16_t west = checked_sub<int16_t>(30, zone);
  return checked_sub<int16_t>(0, checked_add<int16_t>(checked_mul<int16_t>(6, west), 3));
}
// The same in radians: the degrees multiplied by pi and divided by 180.
double central_meridian(int16_t zone);

// Distance along the meridian from the equator to latitude `phi` (radians),
// metres, negative south of the equator: A0 phi - A2 sin 2phi + A4 sin 4phi -
// A6 sin 6phi. The GRS 80 form and a form for any ellipsoid set.
double meridian_arc(double phi);
double meridian_arc(const geodesy::Ellipsoid& ellipsoid, double phi);

// GRS 80 forward conversion of (lat, lon) degrees into `zone`: easting and
// northing in metres.
void geo_to_utm(int16_t zone, double lat, double lon, double& easting, double& northing);

// GRS 80 inverse conversion of an easting and a northern-hemisphere northing
// (metres) in `zone`: latitude and longitude in degrees. Round trips through
// geo_to_utm reproduce the input to about 1e-9 degree.
void utm_to_geo(int16_t zone, double easting, double northing, double& lat, double& lon);

// Moves a GRS 80 point (metres) from zone `from` to zone `to`, in place,
// through geographic coordinates. Nothing is rounded.
void change_utm_zone(int16_t from, int16_t to, double& easting, double& northing);

// Clarke 1866 forward conversion on the fixed central meridian of -93 degrees
// (zone 15): easting and northing in metres. Only the ellipsoid differs from
// geo_to_utm; no datum shift is applied.
void geo_to_utm_nad27(double lat, double lon, double& easting, double& northing);

}  // namespace vorn
