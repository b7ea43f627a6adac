// The VORN raster file: header layout, round trip, and unusable files.
#include "host/store/vorn_file.hpp"

#include <gtest/gtest.h>

#include "common/raster_header.hpp"
#include "host/script/command.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// Each header field gets a value of its own, so that one dropped or swapped on the way through the
// file shows up in the raster read back.
TEST(VornFile, RoundTripKeepsEveryHeaderValueAndTheCells) {
  vorn::test::TempDir dir;
  Raster r = test::grid({"123", "45X"}, 500001, 4999999, 2);
  r.first_row = 5;
  r.first_column = -2;
  r.offsite = 7;
  r.zone = 14;
  r.datum = Datum::nad27;
  r.short_northings = true;
  r.map_code = 6553;
  // Longer than the header keeps: only the first 60 characters come back.
  r.description = std::string(70, 'd');
  write_vorn(dir / "a.vrn", r);
  Raster back = read_vorn(dir / "a.vrn");
  EXPECT_EQ(back.rows, 2);
  EXPECT_EQ(back.columns, 3);
  EXPECT_EQ(back.first_row, 5);
  EXPECT_EQ(back.first_column, -2);
  EXPECT_EQ(back.offsite, 7);
  EXPECT_EQ(back.zone, 14);
  EXPECT_EQ(back.datum, Datum::nad27);
  EXPECT_TRUE(back.short_northings);
  EXPECT_EQ(back.map_code, 6553);
  EXPECT_EQ(back.description, std::string(60, 'd'));
  EXPECT_DOUBLE_EQ(back.cell_width, 2);
  EXPECT_DOUBLE_EQ(back.top_y, 4999999);
  // Edges are cell centres: three columns 2 wide starting at 500001 end at 500001 + 2 x 2.
  EXPECT_DOUBLE_EQ(back.right_x, 500005);
  EXPECT_EQ(back.cells, r.cells);
  // A header of 128 bytes, then one byte for each of the 2 x 3 cells.
  EXPECT_EQ(vorn::test::read_file(dir / "a.vrn").size(), 128u + 6u);
}

TEST(VornFile, TheToolsReadRowsColumnsAndCentresFromTheFirst40Bytes) {
  vorn::test::TempDir dir;
  Raster r = make_raster(3000, 4001, 490001, 5000000 - 1, 2, 2);
  write_vorn(dir / "big.vrn", r);
  auto h = read_raster_header(dir / "big.vrn");
  ASSERT_TRUE(h);
  // The last row is inclusive, so 3000 rows lie 2999 apart.
  EXPECT_EQ(h->last_row - h->first_row, 2999);
  EXPECT_EQ(h->last_column - h->first_column, 4000);
  // Consistent: north - south = (last_row - first_row) x cell size.
  EXPECT_DOUBLE_EQ(h->top_y - h->bottom_y, 2999 * 2.0);
  EXPECT_DOUBLE_EQ(h->right_x - h->left_x, 4000 * 2.0);
  // The differences above would also hold for a shifted raster; this pins its position.
  EXPECT_DOUBLE_EQ(h->top_y, 4999999);
}

TEST(VornFile, RefusesMissingShortAndInconsistentFiles) {
  vorn::test::TempDir dir;
  EXPECT_THROW(read_vorn(dir / "none.vrn"), CommandError);
  // Shorter than the 128-byte header itself.
  vorn::test::write_file(dir / "short.vrn", std::string(100, '\0'));
  EXPECT_THROW(read_vorn(dir / "short.vrn"), CommandError);
  Raster r = test::grid({"12", "34"}, 0.5, 1.5);
  write_vorn(dir / "cut.vrn", r);
  std::string bytes = vorn::test::read_file(dir / "cut.vrn");
  // The header stays whole, but the last of the four cells is gone.
  vorn::test::write_file(dir / "cut.vrn", bytes.substr(0, bytes.size() - 1));
  EXPECT_THROW(read_vorn(dir / "cut.vrn"), CommandError);
  // Last row before the first.
  std::string reversed = bytes;
  // Starts from the bytes read before the cut, so the length is right and only the row order can
  // be refused.
  reversed[2] = static_cast<char>(0xff);
  reversed[3] = static_cast<char>(0xff);
  vorn::test::write_file(dir / "reversed.vrn", reversed);
  EXPECT_THROW(read_vorn(dir / "reversed.vrn"), CommandError);
}

TEST(VornFile, AHeaderWithoutTheEngineMarkTakesCellSizeFromTheCentres) {
  vorn::test::TempDir dir;
  Raster r = test::grid({"12", "34"}, 10, 20, 5);
  write_vorn(dir / "a.vrn", r);
  std::string bytes = vorn::test::read_file(dir / "a.vrn");
  // Wipes the header past its first 40 bytes, which hold the rows, columns and centres; the cells
  // from byte 128 on stay.
  for (size_t k = 40; k < 128; ++k) bytes[k] = 0;
  vorn::test::write_file(dir / "a.vrn", bytes);
  Raster back = read_vorn(dir / "a.vrn");
  // Two columns with centres at 10 and 15 are one step apart: 5 / 1 = 5.
  EXPECT_DOUBLE_EQ(back.cell_width, 5);
  EXPECT_DOUBLE_EQ(back.cell_height, 5);
  // With their bytes wiped, offsite and zone come back as these defaults, not as zero.
  EXPECT_EQ(back.offsite, 255);
  EXPECT_EQ(back.zone, 15);
}

}  // namespace
}  // namespace vorn::host
