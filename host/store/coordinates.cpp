/*
 * Gates metre values through one predicate, and builds the refusal message only once a value has
 * failed it.
 */
#include "host/store/coordinates.hpp"

#include <cmath>
#include <cstdio>

#include "host/script/command_error.hpp"

namespace vorn::host {

bool usable_coordinate(double metres) {
  // Inclusive: exactly 1e9 or -1e9 passes.
  return std::isfinite(metres) && std::fabs(metres) <= kMaxCoordinate;
}

std::string coordinate_text(double metres) {
  char text[32];
  // Twelve significant digits; even the longest result, such as -1.23456789012e-308, fits the
  // buffer.
  std::snprintf(text, sizeof text, "%.12g", metres);
  return text;
}

void check_coordinate(double metres, std::string_view where, std::string_view what) {
  if (usable_coordinate(metres)) return;
  throw CommandError(std::string(where) + ": " + std::string(what) + " " + coordinate_text(metres) +
                     (std::isfinite(metres) ? " lies beyond +/-1e9 m" : " is not a finite number"));
}

}  // namespace vorn::host
