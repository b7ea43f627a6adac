#pragma once
// The number formats of script lines and console output, written in one way
// only. Rounding of reals to integers is to nearest, halves to even.
#include <cstdint>
#include <string>

namespace vorn {

// `value` with `decimals` decimals, right-aligned in `width` characters; a
// longer number takes more room.
std::string fixed(double value, int width, int decimals);
// An integer right-aligned in `width` characters (0: no padding).
std::string int_field(long long value, int width = 0);
// The 23-character scientific form: sign place, one digit, point, 14 digits,
// "E", exponent sign, four exponent digits (" 4.00000000000000E+0000").
std::string sci23(double value);
// Nearest integer, halves to even.
long long round_half_even(double value);

}  // namespace vorn
