// The area's two frames: the boundary's own (grown by the buffer) for the
// clip, and the sheets' (NAD27, full northings) for the search and windows.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "morvik/pipeline.hpp"
#include "morvik/tests/run_fixture.hpp"

namespace vorn::morvik {
namespace {

// Holds the header edges before the buffer and the two extents expected after it: boundary with
// the buffer alone, sheets with the northing offset and datum shift on top.
struct ExtentCase {
  const char* what;
  double west, south, east, north;  // DGT header edges
  int16_t datum;
  int16_t buffer;
  AoiExtent boundary;
  AoiExtent sheets;
  bool shifted;
};

TEST(MorvikExtent, BoundaryAndSheetFrames) {
  // In the row that combines everything, the southern edge goes from 170000 to 169980 with the
  // buffer, to 4869980 with the offset and to 4869768 with the datum shift. The last two rows fix
  // the limit at 1000000: a north edge exactly on it counts as a full northing, and the buffer is
  // added before that is judged.
  const std::vector<ExtentCase> cases = {
      {"full northings, datum 27",
       500000,
       5000000,
       510000,
       5010000,
       27,
       100,
       {499900, 4999900, 510100, 5010100},
       {499900, 4999900, 510100, 5010100},
       false},
      {"datum 83: 212 m south, 15 m east",
       500000,
       5000000,
       510000,
       5010000,
       83,
       0,
       {500000, 5000000, 510000, 5010000},
       {500015, 4999788, 510015, 5009788},
       false},
      {"shortened northings",
       500000,
       170000,
       510000,
       180000,
       27,
       0,
       {500000, 170000, 510000, 180000},
       {500000, 4870000, 510000, 4880000},
       true},
      {"shortened, datum 83, buffer",
       500000,
       170000,
       510000,
       180000,
       83,
       20,
       {499980, 169980, 510020, 180020},
       {499995, 4869768, 510035, 4879808},
       true},
      {"negative southern edge counts as below",
       500000,
       -5000,
       510000,
       20000,
       27,
       0,
       {500000, -5000, 510000, 20000},
       {500000, 4695000, 510000, 4720000},
       true},
      {"north edge on the limit is not shortened",
       500000,
       930000,
       510000,
       1000000,
       27,
       0,
       {500000, 930000, 510000, 1000000},
       {500000, 930000, 510000, 1000000},
       false},
      {"the buffer can lift the north edge to the limit",
       500000,
       930000,
       510000,
       999990,
       27,
       10,
       {499990, 929990, 510010, 1000000},
       {499990, 929990, 510010, 1000000},
       false},
  };
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::ScopedCwd cwd(dir.path());
    test::write_file(dir / "AREA.DGT", test_run::dgt_header(c.west, c.south, c.east, c.north));
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in, false);
    // prepare_extent sets northing_shift but does not clear it, so a state kept from a shortened
    // case would spoil the later ones.
    MorvikState state(console);
    state.boundary_kind = BoundaryKind::dgt;
    state.dgt_name = std::string_view("AREA.DGT");
    state.datum = c.datum;
    state.buffer_width = c.buffer;
    // Set by hand because the command line, which normally derives the flag from the width, is not
    // run here.
    state.buffer_on = c.buffer > 0;
    prepare_extent(state);
    auto same = [](const AoiExtent& a, const AoiExtent& b) {
      return a.x_min == b.x_min && a.y_min == b.y_min && a.x_max == b.x_max && a.y_max == b.y_max;
    };
    EXPECT_TRUE(same(state.boundary_extent, c.boundary));
    EXPECT_TRUE(same(state.sheet_extent, c.sheets));
    // The search and the windows read aoi_extent, so it has to end up in the sheets' frame, not
    // the boundary's.
    EXPECT_TRUE(same(state.aoi_extent, c.sheets));
    EXPECT_EQ(state.northing_shift, c.shifted);
  }
}

}  // namespace
}  // namespace vorn::morvik
