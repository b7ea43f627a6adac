#include <cmath>

#include "geodesy/geodesy.hpp"

namespace vorn {

double meridian_arc(const geodesy::Ellipsoid& el, double phi) {
  using ld = long double;
  const ld p = phi;
  // Left to right, each term added in extended precision; one rounding at the end.
  return static_cast<double>(ld(el.A0) * p + ld(-el.A2) * std::sin(2.0L * p) +
                             ld(el.A4) * std::sin(4.0L * p) + ld(-el.A6) * std::sin(6.0L * p));
}

double meridian_arc(double phi) { return meridian_arc(geodesy::grs80, phi); }

}  // namespace vorn
