// The DGT layout shared by the tools and the engine, against bytes written out
// by hand: doubles and entries little-endian, the count at byte 12 of a head.
#include "common/dgt_codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorn::dgt {
namespace {

// Two lower-case digits for each byte, in memory order and high half first, so a little-endian 258
// in two bytes reads 0201.
std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < n; ++k) {
    out += kHex[bytes[k] >> 4];
    out += kHex[bytes[k] & 15];
  }
  return out;
}

// The doubles follow each other as west, south, east, north. 1000 is 408f400000000000 in hex and
// so reads backwards byte by byte here.
TEST(DgtCodec, HeaderBoxIsFourLittleEndianDoubles) {
  unsigned char header[kHeaderSize] = {};
  encode_box(HeaderBox{1000.0, -2.5, 1.0, 0.0}, header);
  EXPECT_EQ(hex(header, kBoxSize),
            "0000000000408f40"    // 1000
            "00000000000004c0"    // -2.5
            "000000000000f03f"    // 1
            "0000000000000000");  // 0
  // The header goes on after the box, and encode_box has to leave those bytes as they were, here
  // zero.
  EXPECT_EQ(hex(header + kBoxSize, 4), "00000000");
  const HeaderBox box = decode_box(header);
  EXPECT_EQ(box.west, 1000.0);
  EXPECT_EQ(box.south, -2.5);
  EXPECT_EQ(box.east, 1.0);
  EXPECT_EQ(box.north, 0.0);
}

// Four bytes of label, eight of extra and two of count make the 14 of a head. Negative values are
// two's complement: -2 is fffffffe, stored as feffffff, and -150 is ffffff6a.
TEST(DgtCodec, RecordHeadIsLabelExtraAndCount) {
  RecordHead head;
  head.set_label(-2);
  head.set_extra({1, 2, 3, 4, 5, 6, 7, 8});
  head.set_count(258);
  EXPECT_EQ(hex(head.bytes, kRecordHeadSize),
            "feffffff"
            "0102030405060708"
            "0201");
  EXPECT_EQ(head.label(), -2);
  EXPECT_EQ(head.extra(), (std::array<uint8_t, kExtraSize>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(head.count(), 258);
  unsigned char entry[kEntrySize];
  put_entry(entry, -150);
  EXPECT_EQ(hex(entry, kEntrySize), "6affffff");
  EXPECT_EQ(get_entry(entry), -150);
}

// The difference is taken times 100 and rounded: 999.994 - 1000 is -0.6 cm and gives -1, where
// cutting off would give 0. A result outside 32 bits, a NaN or an infinite origin gives nullopt,
// since converting it to an integer would be undefined.
TEST(DgtCodec, EntriesAreCentimetresFromTheHeaderEdge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double metres;
    double origin;
    std::optional<int32_t> entry;
  } cases[] = {
      {1000.25, 1000.0, 25},
      {999.994, 1000.0, -1},  // to the nearest centimetre
      {4885547.734, 4871656.648, 1389109},
      {21474836.47, 0.0, 2147483647},  // the largest entry
      {21474836.48, 0.0, std::nullopt},
      {-21474836.49, 0.0, std::nullopt},
      {nan, 0.0, std::nullopt},
      {1.0, std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(metres_entry(c.metres, c.origin), c.entry) << c.metres;
  EXPECT_EQ(entry_metres(25, 1000.0), 1000.25);
  EXPECT_EQ(entry_metres(-1389109, 4885547.734), 4885547.734 - 13891.09);
}

}  // namespace
}  // namespace vorn::dgt
