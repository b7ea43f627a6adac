/*
 * Checks how a raster's header coordinates are compared with its row and column counts times the
 * cell size. Each test encodes a header into a file, sets cell_size, opens the script and calls
 * the check. Agreement leaves both console and script empty; disagreement prints both sizes and
 * writes a head block with corrected coordinates. Missing files and unusable coordinates stop the
 * run, and a file that is too short raises a read error.
 */
#include "hostblocks/size_check.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/raster_header.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "platform/errors.hpp"

namespace vorn {
namespace {

using test::crlf;
using test::ScriptFixture;

// The buffer gets its full size before encoding, since the encoder writes through a raw pointer.
// Sixteen zero bytes follow the header.
void write_raster(const std::string& path, const RasterHeader& header) {
  std::string bytes(kRasterHeaderSize + 16, '\0');
  encode_raster_header(header, reinterpret_cast<unsigned char*>(bytes.data()));
  test::write_file(path, bytes);
}

// Rows and columns start at 1, so the last numbers are also the counts. The coordinates go in as
// north, south, west, east.
RasterHeader header(int16_t last_row, int16_t last_column, double north, double south, double west,
                    double east) {
  RasterHeader h;
  h.first_row = 1;
  h.last_row = last_row;
  h.first_column = 1;
  h.last_column = last_column;
  h.top_y = north;
  h.bottom_y = south;
  h.left_x = west;
  h.right_x = east;
  return h;
}

// The expected height is (3000 - 1) * 2 = 5998, but the coordinates span 6000. The top and left
// edges are kept and the others recomputed: the bottom becomes 5000000 - 5998 = 4994002, and the
// right edge stays 504000 because the width of 4000 agrees.
TEST(VerifyFileSize, DisagreeingHeightGetsConsoleLinesAndHeadBlock) {
  ScriptFixture f(kelpan::profile);
  f.state.cell_size = 2;
  write_raster(f.dir / "t$1.vrn", header(3000, 2001, 5000000.0, 4994000.0, 500000.0, 504000.0));
  f.open();
  verify_file_size(f.state, "t$1.vrn");
  // The coordinates are printed as top, bottom, right, left. Each line below them gives the size
  // from the coordinates first, then the size from the cell counts.
  EXPECT_EQ(f.out(),
            "5000000.0 4994000.0 504000.0 500000.0\n"
            "    6000     5998\n"
            "    4000     4000\n");
  EXPECT_EQ(
      f.script(),
      crlf({"Command: head", "File: t$1.vrn", "First row = 1 : 1", "First column = 1 : 1",
            "Alternate first row =      : 5000000", "Alternate last row =       : 4994002",
            "Alternate first column =   : 500000", "Alternate last column =    : 504000",
            "Cell area: ", "Description: This is done so the align does not fail", "Offsite:"}));
}

struct ConsistentCase {
  const char* what;
  RasterHeader header;
  double cell_size;
  bool consistent;
};

// In the two half cases the cells give 5998. A bottom of 4994001.5 leaves a height of 5998.5,
// which counts as 5998 and agrees; 4994000.5 leaves 5999.5, which counts as 6000 and does not.
TEST(VerifyFileSize, ConsistencyTest) {
  const std::vector<ConsistentCase> cases = {
      {"exact", header(3000, 2001, 5000000, 4994002, 500000, 504000), 2, true},
      // Regression: extents over 32,767 m are valid and must not overflow.
      {"40 km high", header(20001, 101, 5040000, 5000000, 500000, 500200), 2, true},
      {"40 km wide", header(101, 20001, 5000200, 5000000, 500000, 540000), 2, true},
      {"half rounds to even, down", header(3000, 2001, 5000000, 4994001.5, 500000, 504000), 2,
       true},
      {"half rounds to even, up", header(3000, 2001, 5000000, 4994000.5, 500000, 504000), 2, false},
      {"columns disagree", header(3000, 2001, 5000000, 4994002, 500000, 504001), 2, false},
      {"cell size 1", header(1001, 1001, 5001000, 5000000, 500000, 501000), 1, true},
  };
  for (const ConsistentCase& c : cases) {
    ScriptFixture f(kelpan::profile);
    f.state.cell_size = c.cell_size;
    write_raster(f.dir / "r.vrn", c.header);
    f.open();
    verify_file_size(f.state, "r.vrn");
    // Script and console go together: both stay empty for a consistent raster, and both are filled
    // otherwise.
    EXPECT_EQ(f.script().empty(), c.consistent) << c.what;
    EXPECT_EQ(f.out().empty(), c.consistent) << c.what;
  }
}

// Both heights, 50000 from the coordinates and 15000 * 3 = 45000 from the rows, exceed the 16-bit
// limit of 32767. The corrected bottom is 5050000 - 45000 = 5005000.
TEST(VerifyFileSize, OverSixteenBitExtentCorrectedIn32Bits) {
  ScriptFixture f(kelpan::profile);
  f.state.cell_size = 3;
  write_raster(f.dir / "OUT.VRN", header(15001, 11, 5050000, 5000000, 500000, 500030));
  f.open();
  verify_file_size(f.state, "OUT.VRN");
  EXPECT_EQ(f.out(),
            "5050000.0 5000000.0 500030.0 500000.0\n"
            "   50000    45000\n"
            "      30       30\n");
  std::string script = f.script();
  EXPECT_NE(script.find("Alternate last row =       : 5005000\r\n"), std::string::npos);
  EXPECT_NE(script.find("Alternate last column =    : 500030\r\n"), std::string::npos);
}

TEST(VerifyFileSize, MissingRasterIsFatal) {
  ScriptFixture f(kelpan::profile);
  f.state.cell_size = 2;
  f.open();
  EXPECT_THROW(verify_file_size(f.state, "tmp$rast.vrn"), FatalStop);
  EXPECT_EQ(f.out(), "\nFatal Error in verify_file_size for VORN file=tmp$rast.vrn\n");
}

// Regression: a header coordinate of -1e308 overflowed the head block's
// whole-metre arithmetic (found by the raster header fuzz target).
TEST(VerifyFileSize, CoordinateThatIsNoUsableNumberIsFatal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The first four headers spoil the top, bottom, left and right edge in turn, so a check that
  // left out one edge would be noticed. The last one is finite and moderate, but still beyond the
  // 1e9 limit.
  const std::vector<RasterHeader> headers = {
      header(3000, 2001, nan, 4994000, 500000, 504000),
      header(3000, 2001, 5000000, inf, 500000, 504000),
      header(3000, 2001, 5000000, 4994000, -inf, 504000),
      header(3000, 2001, 5000000, 4994000, 500000, 1e308),
      header(3000, 2001, -1e308, 4994000, 500000, 504000),
      header(3000, 2001, 5000000, 4994000, 500000, 1.5e9),
  };
  for (const RasterHeader& h : headers) {
    ScriptFixture f(kelpan::profile);
    f.state.cell_size = 2;
    write_raster(f.dir / "t$1.vrn", h);
    f.open();
    EXPECT_THROW(verify_file_size(f.state, "t$1.vrn"), FatalStop);
    EXPECT_EQ(f.out(),
              "\nFatal Error in verify_file_size: the header of VORN file=t$1.vrn holds a "
              "coordinate that is not a number or beyond 1e9 m\n");
    // The refusal has to come before any part of a head block is written.
    EXPECT_EQ(f.script(), "");
  }
  // A denormal is a number like any other: the sizes disagree and are corrected.
  ScriptFixture f(kelpan::profile);
  f.state.cell_size = 2;
  // 4.9e-324 is the smallest positive double. It passes the coordinate check and appears as 0 in
  // the whole metres of the head block.
  write_raster(f.dir / "t$1.vrn", header(3000, 2001, 5000000, 4994000, 4.9e-324, 504000));
  f.open();
  verify_file_size(f.state, "t$1.vrn");
  EXPECT_NE(f.script().find("Alternate first column =   : 0\r\n"), std::string::npos);
}

// The file exists but its 100 bytes do not hold a full header, so the error is a RuntimeError with
// a code, unlike the FatalStop for a missing file.
TEST(VerifyFileSize, ShortRasterIsDiskReadError) {
  ScriptFixture f(kelpan::profile);
  f.state.cell_size = 2;
  test::write_file(f.dir / "t$1.vrn", std::string(100, '\0'));
  f.open();
  try {
    verify_file_size(f.state, "t$1.vrn");
    // Without this, a call that returned normally would let the test pass with nothing checked.
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
  }
}

// At cell size 1 both sheets should be 1000 wide. The second spans 1002, so it alone gets a head
// block, which also shows that the loop goes on past a consistent sheet.
TEST(VerifyAllFileSizes, ChecksEverySheetRaster) {
  ScriptFixture f(kelpan::profile);
  f.state.cell_size = 1;
  f.state.sheet_count = 2;
  write_raster(f.dir / "t$1.vrn", header(1001, 1001, 5001000, 5000000, 500000, 501000));
  write_raster(f.dir / "t$2.vrn", header(1001, 1001, 5001000, 5000000, 500000, 501002));
  f.open();
  verify_all_file_sizes(f.state);
  std::string script = f.script();
  EXPECT_EQ(script.find("File: t$1.vrn"), std::string::npos);
  EXPECT_NE(script.find("File: t$2.vrn\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vorn
