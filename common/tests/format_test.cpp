// The number formats of script lines and console output.
#include "common/format.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The width is a minimum: shorter numbers are padded on the left, longer ones are not cut, so
// 12345678.9 takes ten characters in a field of eight. Width 0 means no padding, and 0 decimals
// drop the point too.
TEST(Fixed, WidthAndDecimals) {
  const struct {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {500000.0, 8, 1, "500000.0"},
      {1234.5, 8, 1, "  1234.5"},
      {4982950.384, 9, 1, "4982950.4"},
      {190279.32, 9, 1, " 190279.3"},
      {-15.0, 9, 1, "    -15.0"},
      {2.4384, 8, 4, "  2.4384"},
      {0.5, 8, 4, "  0.5000"},
      {-0.25, 8, 4, " -0.2500"},
      {0.0, 8, 1, "     0.0"},
      {12345678.9, 8, 1, "12345678.9"},    // longer than its width: takes more room
      {-1105412.486, 9, 1, "-1105412.5"},  // the sign counts towards the width
      {4700000.0, 0, 0, "4700000"},
      {99999999.99, 8, 4, "99999999.9900"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.text)
        << c.value << " " << c.width << "." << c.decimals;
}

// Follows the same rule as fixed(): -32768 just fills its six places, and 123456 overruns three.
// Leaving the width out works like 0.
TEST(IntField, RightAlignedOrBare) {
  const struct {
    long long value;
    int width;
    const char* text;
  } cases[] = {
      {42, 0, "42"},
      {42, 5, "   42"},
      {-7, 3, " -7"},
      {0, 4, "   0"},
      {123456, 3, "123456"},
      {-32768, 6, "-32768"},
      {2147483647, 0, "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(int_field(c.value, c.width), c.text) << c.value;
  EXPECT_EQ(int_field(15), "15");
}

// A sign or blank, one digit, the point, 14 decimals, E, the exponent's sign and four digits: 1 +
// 1 + 1 + 14 + 1 + 1 + 4 = 23. The minus of a negative zero takes the place of the blank and must
// not come on top of it.
TEST(Sci23, TwentyThreeCharacters) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {4.0, " 4.00000000000000E+0000"},
      {2.0, " 2.00000000000000E+0000"},
      {4.8768, " 4.87680000000000E+0000"},
      {20.32, " 2.03200000000000E+0001"},
      {0.0, " 0.00000000000000E+0000"},
      {-4.0, "-4.00000000000000E+0000"},
      {-0.0, "-0.00000000000000E+0000"},  // regression: was 24 characters wide
      {0.00025, " 2.50000000000000E-0004"},
      {-1.5e-300, "-1.50000000000000E-0300"},
      {1.5e300, " 1.50000000000000E+0300"},
      {1.0 / 3.0, " 3.33333333333333E-0001"},
      {9.999999999999999, " 1.00000000000000E+0001"},  // rounding carries into the exponent
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sci23(c.value), c.text) << c.value;
    EXPECT_EQ(sci23(c.value).size(), 23u) << c.value;
  }
}

// A tie goes to the even neighbour on both sides of zero. Rounding halves away from zero would
// give 3 for 2.5, and rounding them up would give -3 for -3.5; both fail here. Off a tie the
// nearest number wins.
TEST(RoundHalfEven, HalvesGoToEven) {
  const struct {
    double value;
    long long rounded;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {2.4, 2},
      {2.6, 3},
      {-2.6, -3},
      {0.0, 0},
      {4999999.5, 5000000},
      {190279.320, 190279},
      {5101830.715, 5101831},
  };
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace vorn
