#pragma once
// Truncation of a real toward zero into 32 bits; a value outside the range
// (or not a number) is the range-check error, never a wrapped value.
#include <cstdint>

#include "platform/errors.hpp"

namespace vorn {

inline int32_t truncate_to_int32(long double value) {
  if (!(value > -2147483649.0L && value < 2147483648.0L))
    throw RuntimeError(kRangeCheck, "range check error: real value out of 32-bit range");
  return static_cast<int32_t>(value);
}

}  // namespace vorn
