// Little-endian fields: byte order and sign on both ways through a buffer.
#include "common/little_endian.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace vorn {
namespace {

// Each row is checked both ways against fixed bytes, so a matching mistake in get16 and put16
// cannot cancel out. 0x1234 is stored as 34 12, and -2 as fe ff, which must come back negative.
TEST(LittleEndian, SixteenBitFieldsLowByteFirst) {
  const struct {
    int16_t value;
    std::array<unsigned char, 2> bytes;
  } cases[] = {{0, {0x00, 0x00}},        {1, {0x01, 0x00}},  {0x1234, {0x34, 0x12}},
               {-1, {0xff, 0xff}},       {-2, {0xfe, 0xff}}, {INT16_MAX, {0xff, 0x7f}},
               {INT16_MIN, {0x00, 0x80}}};
  for (const auto& c : cases) {
    EXPECT_EQ(le::get16(c.bytes.data()), c.value);
    std::array<unsigned char, 2> written{};
    le::put16(written.data(), c.value);
    EXPECT_EQ(written, c.bytes) << c.value;
  }
}

TEST(LittleEndian, ThirtyTwoBitFieldsLowByteFirst) {
  const struct {
    int32_t value;
    std::array<unsigned char, 4> bytes;
  } cases[] = {{0, {0, 0, 0, 0}},
               {0x12345678, {0x78, 0x56, 0x34, 0x12}},
               {-1, {0xff, 0xff, 0xff, 0xff}},
               {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
               {INT32_MAX, {0xff, 0xff, 0xff, 0x7f}}};
  for (const auto& c : cases) {
    EXPECT_EQ(le::get32(c.bytes.data()), c.value);
    std::array<unsigned char, 4> written{};
    le::put32(written.data(), c.value);
    EXPECT_EQ(written, c.bytes) << c.value;
  }
}

// 1.0 has the bits 0x3ff0000000000000, so its last two stored bytes are f0 3f.
TEST(LittleEndian, DoublesAsTheirIeeeBitsLowByteFirst) {
  const struct {
    double value;
    std::array<unsigned char, 8> bytes;
  } cases[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
      {-2.0, {0, 0, 0, 0, 0, 0, 0x00, 0xc0}},
      {0.1, {0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0x3f}},
      {-0.0, {0, 0, 0, 0, 0, 0, 0, 0x80}},
  };
  for (const auto& c : cases) {
    const double read = le::get_double(c.bytes.data());
    EXPECT_EQ(read, c.value);
    // -0.0 compares equal to 0.0, so the equality above cannot see a lost sign bit.
    EXPECT_EQ(std::signbit(read), std::signbit(c.value)) << c.value;
    std::array<unsigned char, 8> written{};
    le::put_double(written.data(), c.value);
    EXPECT_EQ(written, c.bytes) << c.value;
  }
  std::array<unsigned char, 8> nan{};
  le::put_double(nan.data(), std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal to itself, so the round trip is tested with isnan and the exact bytes are left
  // open.
  EXPECT_TRUE(std::isnan(le::get_double(nan.data())));
}

}  // namespace
}  // namespace vorn
