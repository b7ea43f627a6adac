// The host raster header as the tools read it: 40 little-endian bytes of a
// 128-byte block.
#include "common/raster_header.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/errors.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::ScopedCwd;
using test::TempDir;
using test::write_file;

// A header block laid out byte by byte, independent of the encoder.
std::string header_block(int16_t r0, int16_t r1, int16_t c0, int16_t c1, double top, double bottom,
                         double left, double right, size_t size = 128) {
  // The filler is not zero, so a field read at a wrong offset picks up odd values instead of a
  // plausible 0.
  std::string b(size, '\xAA');
  auto put16 = [&](size_t at, int16_t v) {
    // The cast to unsigned comes first so that the shift works on plain bits: -5 becomes 0xfffb
    // and is stored as fb ff.
    b[at] = static_cast<char>(static_cast<uint16_t>(v) & 0xff);
    b[at + 1] = static_cast<char>(static_cast<uint16_t>(v) >> 8);
  };
  auto put_double = [&](size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Taking the bytes by shifting gives the low byte first whatever the byte order of the machine
    // running the test.
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  };
  put16(0, r0);
  put16(2, r1);
  put16(4, c0);
  put16(6, c1);
  put_double(8, top);
  put_double(16, bottom);
  put_double(24, left);
  put_double(32, right);
  return b;
}

class RasterHeaderFile : public ::testing::Test {
 protected:
  // tmp_ is declared before cwd_, so the directory exists when cwd_ enters it.
  RasterHeaderFile() : cwd_(tmp_.path()) {}
  TempDir tmp_;
  ScopedCwd cwd_;
};

// The file is longer than one block and named in another case. The edges span 2999 by 4000, the
// same as the row and column differences, so swapped fields would show.
TEST_F(RasterHeaderFile, DecodesRowsColumnsAndEdges) {
  write_file(tmp_ / "tmp$wind.vrn",
             header_block(1, 3000, 1, 4001, 5101830.5, 5098831.5, 190279.0, 194279.0, 4096));
  auto h = read_raster_header("TMP$WIND.VRN");
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->first_row, 1);
  EXPECT_EQ(h->last_row, 3000);
  EXPECT_EQ(h->first_column, 1);
  EXPECT_EQ(h->last_column, 4001);
  EXPECT_EQ(h->last_row - h->first_row, 2999);
  EXPECT_EQ(h->last_column - h->first_column, 4000);
  EXPECT_EQ(h->top_y, 5101830.5);
  EXPECT_EQ(h->bottom_y, 5098831.5);
  EXPECT_EQ(h->left_x, 190279.0);
  EXPECT_EQ(h->right_x, 194279.0);
}

TEST_F(RasterHeaderFile, NegativeRowNumbersAndExactly128Bytes) {
  // The fields reach both ends of the 16-bit range, 32767 and -32768, and the default size makes
  // the file exactly one block, the shortest that is accepted.
  write_file(tmp_ / "t$1.vrn", header_block(-5, 32767, -32768, 0, -1.0, -2.5, 0.0, 1e9));
  auto h = read_raster_header("t$1.vrn");
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->first_row, -5);
  EXPECT_EQ(h->last_row, 32767);
  EXPECT_EQ(h->first_column, -32768);
  EXPECT_EQ(h->last_column, 0);
  EXPECT_EQ(h->bottom_y, -2.5);
  EXPECT_EQ(h->right_x, 1e9);
}

TEST_F(RasterHeaderFile, ShortFileIsDiskReadError) {
  // 100 and 127 bytes would hold all 40 header bytes, yet they fail too: the whole 128-byte block
  // must be there.
  for (size_t size : {size_t{0}, size_t{100}, size_t{127}}) {
    write_file(tmp_ / "short.vrn", std::string(size, 'x'));
    try {
      read_raster_header("SHORT.VRN");
      ADD_FAILURE() << "no error for " << size << " bytes";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), kDiskReadError) << size;
    }
  }
}

// A file that cannot be opened gives an empty optional, where one that opens but is too short
// throws. Callers have to handle both.
TEST_F(RasterHeaderFile, UnopenableFileIsNoHeader) {
  // Writing a file inside it makes Dir.vrn a directory, so that name exists but cannot be opened
  // as a raster.
  write_file(tmp_ / "Dir.vrn/inner", "");
  EXPECT_FALSE(read_raster_header("missing.vrn").has_value());
  EXPECT_FALSE(read_raster_header("NoDir\\t$1.vrn").has_value());
  EXPECT_FALSE(read_raster_header("DIR.VRN").has_value());
  EXPECT_FALSE(read_raster_header("").has_value());
}

TEST_F(RasterHeaderFile, ReadOnlyRasterIsNoHeader) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  write_file(tmp_ / "ro.vrn", header_block(1, 2, 1, 2, 0, 0, 0, 0));
  // The file stays readable and holds a full header, so the empty result shows that the reader
  // also wants write access.
  chmod((tmp_ / "ro.vrn").c_str(), 0444);
  EXPECT_FALSE(read_raster_header("ro.vrn").has_value());
}

TEST(RasterHeaderCodec, EncodeMatchesTheLayout) {
  RasterHeader h;
  h.first_row = 1;
  h.last_row = 3000;
  h.first_column = -1;
  h.last_column = 4001;
  h.top_y = 4876249.111;
  h.bottom_y = 4873249.0;
  h.left_x = 259473.679;
  h.right_x = -0.5;
  unsigned char bytes[40];
  encode_raster_header(h, bytes);
  // Four 16-bit fields and four doubles make 8 + 32 = 40 bytes; the filler after them is cut off
  // before the comparison.
  const std::string expected =
      header_block(1, 3000, -1, 4001, 4876249.111, 4873249.0, 259473.679, -0.5).substr(0, 40);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 40), expected);
  RasterHeader back = decode_raster_header(bytes);
  EXPECT_EQ(back.last_column, 4001);
  EXPECT_EQ(back.first_column, -1);
  EXPECT_EQ(back.top_y, 4876249.111);
  EXPECT_EQ(back.right_x, -0.5);
}

}  // namespace
}  // namespace vorn
