#pragma once
// Checked integer arithmetic: results outside the target type are run-time
// errors (215 arithmetic overflow, 201 range check), never wrapped values.
#include <cstdint>
#include <limits>
#include <string>

#include "platform/errors.hpp"

namespace vorn {

template <typename T>
T checked_add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r))
    throw RuntimeError(kArithmeticOverflow, "arithmetic overflow");
  return r;
}

template <typename T>
T checked_sub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r))
    throw RuntimeError(kArithmeticOverflow, "arithmetic overflow");
  return r;
}

template <typename T>
T checked_mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r))
    throw RuntimeError(kArithmeticOverflow, "arithmetic overflow");
  return r;
}

// Narrows a value to T; out of range is the range-check error.
template <typename T, typename U>
T checked_narrow(U v) {
  if (v < static_cast<U>(std::numeric_limits<T>::min()) ||
      v > static_cast<U>(std::numeric_limits<T>::max()))
    throw RuntimeError(kRangeCheck, "range check error");
  return static_cast<T>(v);
}

// Checks that index lies in [1, size] of a fixed table.
inline void check_index(long long index, long long size, const std::string& table) {
  if (index < 1 || index > size) throw RuntimeError(kRangeCheck, "range check error: " + table);
}

}  // namespace vorn
