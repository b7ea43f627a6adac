/*
 * Converts a UTM point through latitude and longitude, overwriting the coordinates in place.
 */
#include "geodesy/geodesy.hpp"

namespace vorn {

void change_utm_zone(int16_t from, int16_t to, double& easting, double& northing) {
  double lat = 0;
  double lon = 0;
  utm_to_geo(from, easting, northing, lat, lon);
  geo_to_utm(to, lat, lon, easting, northing);
}

}  // namespace vorn
