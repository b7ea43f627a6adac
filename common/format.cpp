/*
 * Formats numbers through snprintf into fixed buffers, and rounds reals to integers.
 */
#include "common/format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn {

std::string fixed(double value, int width, int decimals) {
  // The largest double has 309 digits before the point, which leaves room for about 200 decimals.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  return buf;
}

std::string int_field(long long value, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*lld", width, value);
  return buf;
}

std::string sci23(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", value);  // d.ddddddddddddddE+xx
  std::string s = buf;
  auto e = s.find('E');
  std::string mantissa = s.substr(0, e);
  char sign = s[e + 1];
  // The exponent digits start after the sign and are padded again to four, so E-07 becomes E-0007.
  int exponent = std::abs(std::atoi(s.c_str() + e + 2));
  char exp[16];
  std::snprintf(exp, sizeof exp, "%04d", exponent);
  // The sign place comes from the printed mantissa, so -0.0 keeps 23 characters too.
  std::string out = (mantissa[0] == '-' ? "" : " ") + mantissa + "E" + sign + exp;
  return out;
}

// llrint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives 4.
long long round_half_even(double value) { return std::llrint(value); }

}  // namespace vorn
