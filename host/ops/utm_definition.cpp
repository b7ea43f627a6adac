/*
 * Writes a UTM zone as PROJ text, in which only the central meridian, false northing and ellipsoid
 * vary with the arguments.
 */
#include "host/ops/utm_definition.hpp"

#include "geodesy/geodesy.hpp"

namespace vorn::host {

namespace {

// The false northing of shortened northings.
constexpr double kShortNorthingOffset = -geodesy::shortened_northing_offset;

}  // namespace

std::string utm_definition(int zone, Datum datum, bool short_northings) {
  const int central_meridian = central_meridian_degrees(static_cast<int16_t>(zone));
  // std::to_string writes six decimals. Equal arguments give equal text, which the change of zone
  // relies on to find known pipelines.
  std::string text =
      "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(central_meridian) +
      " +k=" + std::to_string(geodesy::k0) + " +x_0=" + std::to_string(geodesy::false_easting) +
      " +y_0=" + std::to_string(short_northings ? kShortNorthingOffset : 0.0) +
      (datum == Datum::nad83 ? " +ellps=GRS80" : " +ellps=clrk66") + " +units=m +no_defs";
  return text;
}

}  // namespace vorn::host
