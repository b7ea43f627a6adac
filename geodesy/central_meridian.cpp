#include "geodesy/geodesy.hpp"
#include "platform/checked.hpp"

namespace vorn {

int16_t central_meridian_degrees(int16_t zone) {
  // -(6 (30 - zone) + 3), in the 16-bit arithmetic of the zone itself.
  const int16_t west = checked_sub<int16_t>(30, zone);
  return checked_sub<int16_t>(0, checked_add<int16_t>(checked_mul<int16_t>(6, west), 3));
}

double central_meridian(int16_t zone) {
  const int16_t degrees = central_meridian_degrees(zone);
  return static_cast<double>(static_cast<long double>(degrees) * geodesy::pi / 180.0L);
}

}  // namespace vorn
