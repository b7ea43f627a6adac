// Point files of the sheet rings and the trim blocks of the main script.
#include "morvik/sheet_boundaries.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "common/host_driver.hpp"
#include "morvik/sheet_coords.hpp"
#include "testsupport/support.hpp"

namespace vorn::morvik {
namespace {

// The ring runs north-east, north-west, south-west, south-east and back to north-east. Its values
// are the corner metres rounded to one decimal, so the north-west northing 4885547.734 prints as
// 4885547.7.
TEST(MorvikPointFile, ExampleSheetRing) {
  std::string text = point_file_text(cell_corners(decode_sheet_name("O44093A1")));
  EXPECT_EQ(text,
            test::crlf({"500000.0 4885540.1 1", "489999.0 4885547.7 1", "489977.9 4871664.2 1",
                        "500000.0 4871656.6 1", "500000.0 4885540.1 1"}));
}

TEST(MorvikPointFile, LineLayout) {
  struct Case {
    double easting;
    double northing;
    const char* line;
  };
  // The easting is padded to 8 characters and the northing to 9, each followed by a blank, and the
  // line ends in 1. 99999.94 rounds to the 7 characters 99999.9 and gets one blank in front.
  // -1105412.5 needs 10 characters, so that line grows to 21 instead of losing a digit.
  for (const Case& c : {
           Case{500000.0, 4885540.138, "500000.0 4885540.1 1"},
           Case{99999.94, 999999.9, " 99999.9  999999.9 1"},       // short values are right-aligned
           Case{1234567.0, 12345678.0, "1234567.0 12345678.0 1"},  // long ones push the rest
           Case{-12.0, -1105412.5, "   -12.0 -1105412.5 1"},
       }) {
    SCOPED_TRACE(c.line);
    Corner k;
    k.easting = c.easting;
    k.northing = c.northing;
    EXPECT_EQ(point_file_line(k), c.line);
  }
}

TEST(MorvikPointFile, EveryRingIsClosedAndTwentyCharactersWide) {
  for (const char* name : {"O44093H8", "O46096A1", "P47092D5", "O46089A1"}) {
    SCOPED_TRACE(name);
    std::string text = point_file_text(cell_corners(decode_sheet_name(name)));
    // A line is 8 + 1 + 9 + 1 + 1 = 20 characters plus CR LF, and a ring has five of them. The
    // count holds for these sheets because their eastings have six digits before the point and
    // their northings seven.
    ASSERT_EQ(text.size(), 5u * 22u);
    // The fifth line starts at 4 * 22 = 88 and must repeat the first, which closes the ring.
    EXPECT_EQ(text.substr(0, 22), text.substr(88, 22));
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(text.substr(i * 22 + 20, 2), "\r\n");
  }
}

TEST(MorvikSheetTrims, BlocksForTheTenthSheetUseItsNumber) {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  MorvikState state(console);
  // The count alone drives the trims here: no sheet is decoded, and the file names come from the
  // sheet's number.
  state.sheet_count = 10;
  open_script(state, "t.vrc");
  write_sheet_trims(state);
  close_script_plain(state);
  std::string script = test::read_file(dir / "t.vrc");
  std::string tenth = test::crlf({"Command: raster",
                                  "Digitizer file: dgt$$10.dgt",
                                  "Cell width:   2.4384",
                                  "Polygon or Line/point file: P",
                                  "VORN file: tmp$rast",
                                  "Description: Rasterize quad boundary to use it to clip",
                                  "Command: HEAD TMP$RAST.VRN ,,,,,,,,,6553",
                                  "Command: HEAD t$10 1,1,,,,,,,,6553",
                                  "Command: al",
                                  "Base file: t$10",
                                  "File to align: tmp$rast",
                                  "Command: clip",
                                  "Clip file: tmp$rast",
                                  "Old file: t$10",
                                  "New file: tmp$clip.VRN",
                                  "Description: result from clip in clip_doq",
                                  "Clip value: 1",
                                  "Command: erase",
                                  "File: tmp$rast",
                                  "Command: erase",
                                  "File: t$10",
                                  "Command: rename",
                                  "Old file: tmp$clip.vrn",
                                  "New file: t$10"});
  // Stops the test on a short script, where the unsigned subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(script.size(), tenth.size());
  EXPECT_EQ(script.substr(script.size() - tenth.size()), tenth);
  // Sheets 1 to 9 have a one-digit number, so each of their blocks is six characters shorter, 54
  // in all. An exact total also shows that opening and closing the script add no text of their
  // own.
  EXPECT_EQ(script.size(), 10 * tenth.size() - 9 * 6);  // "10" stands six times in a block
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vorn::morvik
