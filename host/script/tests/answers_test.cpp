// The one reading of numbers for every dialogue and file field: the forms
// either of the earlier two readers took (a D exponent, a whole number written
// as a real) are taken everywhere, and a refusal names the text.
#include "host/script/answers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/script/command_error.hpp"

namespace vorn::host {
namespace {

// Runs tables of texts through the answer readers and compares the values, or the exact refusal
// messages, with those expected. refusal() calls a reader and turns the CommandError it throws
// into its text; a reader that throws nothing gives "(accepted)", which matches no expected
// message, so a text wrongly taken fails its case. An exception of another type is not caught here
// and fails the whole test.
std::string refusal(const auto& read) {
  try {
    read();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(Answers, RealsInEveryWrittenForm) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"8", 8},
      {"  2.4384 ", 2.4384},
      {" 4.00000000000000E+0000", 4},
      {"4.00000000000000D+0000", 4},
      {"-1.5d3", -1500},
      {"+.5", 0.5},
      {"7.", 7},
      {"1e-400", 0},  // below the smallest double: the nearest one
      {"\t3\r\n", 3},
  };
  // Compared exactly, without a tolerance: the text must give the same double as the literal
  // beside it.
  for (const auto& c : cases) EXPECT_EQ(parse_real(c.text, "cell size"), c.value) << c.text;
}

// The message quotes the text after trimming, so three blanks show as "". Unprintable bytes appear
// as \x escapes, and a long text is cut: of the 72 characters in the last case the first 60 are
// kept, then "...". Overflow is refused (1e400), unlike underflow, which the test above takes as
// 0.
TEST(Answers, WhatIsNoRealIsRefusedWithTheText) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "cell size \"\" is missing"},
      {"   ", "cell size \"\" is missing"},
      {"wide", "cell size \"wide\" is not a number"},
      {"2 m", "cell size \"2 m\" is not a number"},
      {"1e", "cell size \"1e\" is not a number"},
      {"E5", "cell size \"E5\" is not a number"},
      {".", "cell size \".\" is not a number"},
      {"0x10", "cell size \"0x10\" is not a number"},
      {"inf", "cell size \"inf\" is not a number"},
      {"nan", "cell size \"nan\" is not a number"},
      {"1e400", "cell size \"1e400\" is not a number"},
      {"\x01\x1b[2J\xff", "cell size \"\\x01\\x1b[2J\\xff\" is not a number"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890 m",
       "cell size \"123456789012345678901234567890123456789012345678901234567890...\" is not a "
       "number"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusal([&] { parse_real(c.text, "cell size"); }), c.message) << c.text;
}

TEST(Answers, WholeNumbersAlsoWrittenAsReals) {
  const struct {
    const char* text;
    long long value;
  } cases[] = {
      {"15", 15},
      {" -32768 ", -32768},
      {"+7", 7},
      {"255.0", 255},
      {"5E0", 5},
      {"2.5D1", 25},
      {"9000000000000000", 9000000000000000},
      {"-0.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_integer(c.text, "UTM zone"), c.value) << c.text;
}

// Being a whole number is checked before the range: 1e16 is refused as not whole although it also
// exceeds 255, while -1.0 reads as -1 and only then fails the range.
TEST(Answers, WhatIsNoWholeNumberOrOutOfRangeIsRefused) {
  const struct {
    const char* text;
    long long low;
    long long high;
    const char* message;
  } cases[] = {
      {"", 0, 255, "offsite value \"\" is missing"},
      {"2.5", 0, 255, "offsite value \"2.5\" is not a whole number"},
      {"x", 0, 255, "offsite value \"x\" is not a whole number"},
      {"1e16", 0, 255, "offsite value \"1e16\" is not a whole number"},
      {"99999999999999999999", 0, 255,
       "offsite value \"99999999999999999999\" is not a whole number"},
      {"256", 0, 255, "offsite value \"256\" is outside 0 to 255"},
      {"-1.0", 0, 255, "offsite value \"-1.0\" is outside 0 to 255"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusal([&] { parse_integer(c.text, "offsite value", c.low, c.high); }), c.message)
        << c.text;
}

// A choice is decided by the first letter after blanks, in either case, so " point" gives 'P'.
TEST(Answers, ChoicesAndDefaultExtensions) {
  EXPECT_EQ(answer_choice(" point", "file type", "PL"), 'P');
  EXPECT_EQ(refusal([] { answer_choice("Q", "file type", "PL"); }),
            "file type \"Q\" is not one of PL");
  EXPECT_EQ(refusal([] { answer_choice("", "file type", "PL"); }), "file type \"\" is missing");
  const struct {
    const char* name;
    const char* result;
  } names[] = {
      {" OUT ", "OUT.tif"},
      {"OUT.TIF", "OUT.TIF"},
      {"C:\\DATA.D\\OUT", "C:\\DATA.D\\OUT.tif"},
      {"DATA.D/OUT.GIS", "DATA.D/OUT.GIS"},
  };
  // An extension already there is kept as written. A dot in a directory name does not count as
  // one: C:\DATA.D\OUT still gets .tif.
  for (const auto& n : names) EXPECT_EQ(with_default_extension(n.name, ".tif"), n.result) << n.name;
}

}  // namespace
}  // namespace vorn::host
