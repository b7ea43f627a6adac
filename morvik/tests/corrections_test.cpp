// The head blocks that move the finished raster to NAD83 and back to
// shortened northings, and the window that drops an odd last column.
#include "morvik/corrections.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/host_driver.hpp"
#include "platform/errors.hpp"
#include "testsupport/support.hpp"

namespace vorn::morvik {
namespace {

using test::crlf;

// Columns 1 to 4001 make an odd count, which the trimming test relies on. The northings are full
// ones, so taking off the 4700000 m offset leaves a positive six-digit value.
RasterHeader example_header() {
  RasterHeader h;
  h.first_row = 1;
  h.last_row = 5697;
  h.first_column = 1;
  h.last_column = 4001;
  h.top_y = 4885547.7;
  h.bottom_y = 4871657.0;
  h.left_x = 489978.0;
  h.right_x = 500000.0;
  return h;
}

// The size can be set below the usual 128 bytes to imitate a file that was cut short. The header
// is encoded when at least 40 bytes are there to hold it.
void write_raster(const std::string& path, const RasterHeader& h, size_t size = 128) {
  std::string bytes(size, '\0');
  if (size >= 40) encode_raster_header(h, reinterpret_cast<unsigned char*>(bytes.data()));
  test::write_file(path, bytes);
}

// Datum 83 adds 212 m to the northings and takes 15 m off the eastings: 4885547.7 becomes
// 4885759.7 and 489978.0 becomes 489963.0. The northing shift takes off 4700000 m, which gives
// 185547.7, or 185759.7 with both. The tolerance allows for rounding in the sums.
TEST(MorvikHeadValues, DatumShiftAndNorthingShift) {
  struct Case {
    const char* what;
    HeadValues values;
    HeadValues expected;
  };
  RasterHeader h = example_header();
  const std::vector<Case> cases = {
      {"datum 83", datum83_values(h), {4885759.7, 4871869.0, 489963.0, 499985.0}},
      {"shift", shift_values(h, false), {185547.7, 171657.0, 489978.0, 500000.0}},
      {"shift with datum 83", shift_values(h, true), {185759.7, 171869.0, 489963.0, 499985.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.values.first_row_y, c.expected.first_row_y, 1e-6);
    EXPECT_NEAR(c.values.last_row_y, c.expected.last_row_y, 1e-6);
    EXPECT_NEAR(c.values.first_column_x, c.expected.first_column_x, 1e-6);
    EXPECT_NEAR(c.values.last_column_x, c.expected.last_column_x, 1e-6);
  }
}

class MorvikCorrections : public ::testing::Test {
 protected:
  // The directory is made current because the stages open the raster by its bare name. The script
  // is opened here since the stages only append blocks to it.
  MorvikCorrections() : cwd(dir.path()) {
    state.output_name = std::string_view("PARKDRG.VRN");
    open_script(state, "test.vrc");
  }
  // Closes the script before reading it, so a test calls this once, after its last stage. The
  // plain closing adds no line, which lets the tests expect exactly the blocks, or an empty file.
  std::string script() {
    close_script_plain(state);
    return test::read_file(dir / "test.vrc");
  }
  // Coordinates are passed as text, so the padding is checked too. Northings fill nine columns and
  // eastings eight, which is why a shortened northing such as 185547.7 starts with a blank.
  static std::vector<std::string> head_block(const char* y1, const char* y2, const char* x1,
                                             const char* x2) {
    return {"Command: head",
            "File: PARKDRG.VRN",
            "First row = 1 : 1",
            "First column = 1 : 1",
            std::string("Alternate first row =      : ") + y1,
            std::string("Alternate last row =       : ") + y2,
            std::string("Alternate first column =   : ") + x1,
            std::string("Alternate last column =    : ") + x2,
            "Cell area:",
            "Description:",
            "Offsite:"};
  }

  test::TempDir dir;
  test::ScopedCwd cwd;
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  MorvikState state{console};
};

TEST_F(MorvikCorrections, Datum83HeadBlock) {
  write_raster(dir / "PARKDRG.VRN", example_header());
  DATUM83(state);
  EXPECT_EQ(out.str(), "\nChanging Datum of image to NAD83...\n");
  EXPECT_EQ(script(), crlf(head_block("4885759.7", "4871869.0", "489963.0", "499985.0")));
}

TEST_F(MorvikCorrections, ShiftImageFillsNineColumns) {
  write_raster(dir / "parkdrg.vrn", example_header());  // names match without regard to case
  shift_image(state);
  EXPECT_EQ(out.str(), "\nShifting of image...\n");
  EXPECT_EQ(script(), crlf(head_block(" 185547.7", " 171657.0", "489978.0", "500000.0")));
}

// The host has not run between the two calls, so both read the same unshifted header. The second
// block replaces the values of the first; without the datum shift in it, 185547.7 would be written
// and the 212 m lost.
TEST_F(MorvikCorrections, BothBlocksFromOneHeaderKeepTheDatumShift) {
  write_raster(dir / "PARKDRG.VRN", example_header());
  state.datum = 83;
  DATUM83(state);
  shift_image(state);
  std::vector<std::string> lines = head_block("4885759.7", "4871869.0", "489963.0", "499985.0");
  std::vector<std::string> second = head_block(" 185759.7", " 171869.0", "489963.0", "499985.0");
  lines.insert(lines.end(), second.begin(), second.end());
  EXPECT_EQ(script(), crlf(lines));
}

// The stages share one signature, so a function pointer runs them through the same checks. The
// script must still be empty at the end: a stage has to fail before it writes the first line of
// its block.
TEST_F(MorvikCorrections, MissingRasterIsEachStagesFatalError) {
  struct Case {
    const char* what;
    void (*stage)(MorvikState&);
    const char* console;
  };
  const std::vector<Case> cases = {
      {"DATUM83", DATUM83, "\nChanging Datum of image to NAD83...\n\nFatal Error in DATUM83\n"},
      {"shift_image", shift_image, "\nShifting of image...\n\nFatal Error in DATUM83\n"},
      {"trim_odd_column", trim_odd_column,
       "\nFatal Error in dealing with odd numbber of columns\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out.str("");
    EXPECT_THROW(c.stage(state), FatalStop);
    EXPECT_EQ(out.str(), c.console);
  }
  EXPECT_EQ(script(), "");
}

// Only the bottom northing is spoilt, yet trim_odd_column must refuse the header as well, although
// its block holds nothing but row and column numbers.
TEST_F(MorvikCorrections, CoordinateThatIsNoUsableNumberIsEachStagesFatalError) {
  struct Case {
    const char* what;
    void (*stage)(MorvikState&);
    const char* console;
  };
  const std::vector<Case> cases = {
      {"DATUM83", DATUM83, "\nChanging Datum of image to NAD83...\n\nFatal Error in DATUM83"},
      {"shift_image", shift_image, "\nShifting of image...\n\nFatal Error in DATUM83"},
      {"trim_odd_column", trim_odd_column, "\nFatal Error in dealing with odd numbber of columns"},
  };
  // 1e308 is a finite number, so it gets past a test for NaN and infinity and has to be caught by
  // the 1e9 m bound.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::infinity(), 1e308};
  for (const double value : values) {
    RasterHeader h = example_header();
    h.bottom_y = value;
    write_raster(dir / "PARKDRG.VRN", h);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(value));
      out.str("");
      EXPECT_THROW(c.stage(state), FatalStop);
      EXPECT_EQ(out.str(), std::string(c.console) +
                               ": the header of VORN file=PARKDRG.VRN holds a coordinate that is "
                               "not a number or beyond 1e9 m\n");
    }
  }
  EXPECT_EQ(script(), "");
}

// At 100 bytes the encoded values are all present but the file is shorter than the 128 bytes used
// elsewhere, and this must surface as a read error. FAIL covers the case where nothing is thrown.
TEST_F(MorvikCorrections, ShortRasterIsAReadError) {
  write_raster(dir / "PARKDRG.VRN", example_header(), 100);
  try {
    DATUM83(state);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
  }
}

// From 1 to 4001 there are 4001 columns, so the window stops at 4000 and the rows stay as they
// are. The window goes to a temporary raster, which then takes the old name so that later stages
// find it.
TEST_F(MorvikCorrections, OddColumnCountLosesItsLastColumn) {
  write_raster(dir / "PARKDRG.VRN", example_header());  // columns 1 to 4001
  trim_odd_column(state);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(script(),
            crlf({"Command: wind", "Window VORN or DGT file: E", "Old file: PARKDRG.VRN",
                  "Use Row/column or X/Y coordinates: R", "First row: 1", "Last row: 5697",
                  "First column: 1", "Last column: 4000", "New file: tmp$$win",
                  "Description:", "Command: erase", "File: PARKDRG.VRN", "Command: rename",
                  "Old file: tmp$$win.vrn", "New file: PARKDRG.VRN"}));
}

// The count is last minus first plus one, here 4000, 2 and 4. The ranges 0 to 1 and 3 to 6 show
// that neither the last column's parity nor a first column of 1 may be assumed. One script serves
// the three cases and must stay empty.
TEST_F(MorvikCorrections, EvenColumnCountIsLeftAlone) {
  struct Case {
    int16_t first;
    int16_t last;
  };
  for (const Case& c : {Case{1, 4000}, Case{0, 1}, Case{3, 6}}) {
    RasterHeader h = example_header();
    h.first_column = c.first;
    h.last_column = c.last;
    write_raster(dir / "PARKDRG.VRN", h);
    trim_odd_column(state);
  }
  EXPECT_EQ(script(), "");
}

}  // namespace
}  // namespace vorn::morvik
