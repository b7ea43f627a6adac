/*
 * Turns a zone's whole-degree central meridian into radians, rounding to double once.
 */
#include "geodesy/geodesy.hpp"

namespace vorn {

double central_meridian(int16_t zone) {
  const int16_t degrees = central_meridian_degrees(zone);
  return static_cast<double>(static_cast<long double>(degrees) * geodesy::pi / 180.0L);
}

}  // namespace vorn
