/*
 * Checks how a DGT's header box becomes the whole-metre extent in the RunState, and how a buffer
 * then widens it. Reading also walks the records behind the header to apply the label rules, and
 * it either stops with a console message and FatalStop or raises a RuntimeError with a code. Most
 * tests write a small DGT into the fixture's directory, set `dgt_name`, call read_dgt_extent() and
 * look at `aoi_extent`. The buffer tests need no file and build a RunState directly, and the last
 * test runs both steps through load_boundary().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "aoi/boundary.hpp"
#include "aoi/tests/dgt_builder.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/errors.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::DgtBuilder;
using test::ScriptFixture;

void expect_extent(const AoiExtent& a, int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max) {
  EXPECT_EQ(a.x_min, x_min);
  EXPECT_EQ(a.y_min, y_min);
  EXPECT_EQ(a.x_max, x_max);
  EXPECT_EQ(a.y_max, y_max);
}

// Returns 0 when `f` raises nothing, so a missing error shows up as a wrong code. An exception of
// another type passes through to the test.
int runtime_code(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.code();
  }
  return 0;
}

struct ReaderCase {
  const char* what;
  std::string bytes;
  std::string fatal;  // console text of the fatal stop, empty when accepted
};

std::string box_header() { return DgtBuilder(500000, 5000000, 510000, 5010000).str(); }

// A record is a label only when its count is 0, and a label of 0 is not counted, so 7 with 0
// passes and 7 with 8 stops. A label of -1 gets its own message even after another label, while a
// line record numbered -1 is accepted. A file cut off inside its last record is accepted too:
// reading ends there and the box still holds.
TEST(ReadDgtExtent, LabelRules) {
  auto base = [] { return DgtBuilder(500000, 5000000, 510000, 5010000); };
  const std::string more_than_one = "\nFatal Error DGT file cannot have more than one label\n";
  const std::string minus_one = "\nFatal Error DGT label value cannot be -1\n";
  const std::vector<ReaderCase> cases = {
      {"header only", base().str(), ""},
      {"one label among lines",
       base().record(3, 10).record(4, 6).record(7, 0).record(5, 8).record(0, 0).str(), ""},
      {"no label at all", base().record(3, 10).record(4, 6).str(), ""},
      {"labels 7 and 0", base().record(1, 4).record(7, 0).record(0, 0).str(), ""},
      {"labels 7 and 8", base().record(1, 4).record(7, 0).record(8, 0).str(), more_than_one},
      {"label 7 twice", base().record(7, 0).record(7, 0).str(), more_than_one},
      {"only label -1", base().record(1, 4).record(-1, 0).str(), minus_one},
      {"-1 after a label", base().record(7, 0).record(-1, 0).str(), minus_one},
      {"line record labelled -1 is not a label", base().record(-1, 4).str(), ""},
      {"record over 500 entries", base().record(1, 2000).record(7, 0).str(), ""},
      {"largest count", base().record(1, 8191).record(7, 0).str(), ""},
      {"truncated record head at the end", base().record(7, 0).raw("\x08\x00\x00").str(), ""},
      {"truncated coordinates at the end",
       base().record(7, 0).head(2, 10, "EXTRA-08").raw("abcd").str(), ""},
  };
  for (const ReaderCase& c : cases) {
    ScriptFixture f(morvik::profile);
    test::write_file(f.dir / "PARK.DGT", c.bytes);
    // The file was written as PARK.DGT, so this also needs a lookup that ignores case.
    f.state.dgt_name = std::string_view("park.dgt");
    if (c.fatal.empty()) {
      EXPECT_NO_THROW(read_dgt_extent(f.state)) << c.what;
      expect_extent(f.state.aoi_extent, 500000, 5000000, 510000, 5010000);
      EXPECT_EQ(f.out(), "") << c.what;
    } else {
      EXPECT_THROW(read_dgt_extent(f.state), FatalStop) << c.what;
      EXPECT_EQ(f.out(), c.fatal) << c.what;
    }
  }
}

// The box as stored in the header, and the extent in the order x_min, y_min, x_max, y_max.
struct RoundingCase {
  double west, south, east, north;
  AoiExtent expected;
};

// West and south go down to the whole metre, so 498765.9 gives 498765. East and north go up only
// when they pass the metre by more than about a millimetre: 512345.0005 stays at 512345,
// 512345.002 gives 512346. Rounding plainly up would add a metre for mere noise in the stored
// value.
TEST(ReadDgtExtent, RoundsOutwardToWholeMetres) {
  const std::vector<RoundingCase> cases = {
      {498765.9, 4999999.5, 512345.0005, 5010000.0, {498765, 4999999, 512345, 5010000}},
      {498765.0, 5000000.0, 512345.002, 5010000.0009, {498765, 5000000, 512346, 5010000}},
      {498765.0, 5000000.0, 512345.5, 5010000.01, {498765, 5000000, 512346, 5010001}},
      // 512345.001 is stored a hair below the millimetre and stays at 512345
      // (a sum in plain double precision rounds up to 512346); 5010000.001 is
      // stored a hair above it and goes up.
      {0.0, 0.0, 512345.001, 5010000.001, {0, 0, 512345, 5010001}},
  };
  for (const RoundingCase& c : cases) {
    ScriptFixture f(kelpan::profile);
    test::write_file(f.dir / "B.DGT", DgtBuilder(c.west, c.south, c.east, c.north).str());
    f.state.dgt_name = std::string_view("B.DGT");
    read_dgt_extent(f.state);
    expect_extent(f.state.aoi_extent, c.expected.x_min, c.expected.y_min, c.expected.x_max,
                  c.expected.y_max);
  }
}

// The record count has a lower and an upper limit: an entry takes 4 bytes, so 8191 entries make
// 32764 bytes and still fit a signed 16-bit size, while 8192 make 32768 and do not. A header
// shorter than 128 bytes is an error, although a cut-off record is not. An east of 3e9 is past the
// largest 32-bit value, 2147483647.
TEST(ReadDgtExtent, RunTimeErrors) {
  struct ErrorCase {
    const char* what;
    std::string bytes;
    int code;
  };
  auto base = [] { return DgtBuilder(500000, 5000000, 510000, 5010000); };
  const std::vector<ErrorCase> cases = {
      {"negative count", base().record(7, 0).head(1, -1, "EXTRA-08").str(), kRangeCheck},
      {"count beyond 16-bit bytes", base().head(1, 8192, "EXTRA-08").str(), kRangeCheck},
      {"short header", box_header().substr(0, 100), kDiskReadError},
      {"box beyond 32 bits", DgtBuilder(0, 0, 3e9, 1).str(), kRangeCheck},
  };
  for (const ErrorCase& c : cases) {
    ScriptFixture f(tashen::profile);
    test::write_file(f.dir / "B.DGT", c.bytes);
    f.state.dgt_name = std::string_view("B.DGT");
    EXPECT_EQ(runtime_code([&] { read_dgt_extent(f.state); }), c.code) << c.what;
  }
}

TEST(ReadDgtExtent, MissingFileIsFileNotFound) {
  ScriptFixture f(kelpan::profile);
  f.state.dgt_name = std::string_view("NONE.DGT");
  EXPECT_EQ(runtime_code([&] { read_dgt_extent(f.state); }), kFileNotFound);
}

// The file must be opened for reading only; asking for write access as well would fail on mode
// 0444 for an ordinary user.
TEST(ReadDgtExtent, ReadOnlyBoundaryIsRead) {
  ScriptFixture f(kelpan::profile);
  test::write_file(f.dir / "RO.DGT", box_header());
  chmod((f.dir / "RO.DGT").c_str(), 0444);
  f.state.dgt_name = std::string_view("RO.DGT");
  EXPECT_NO_THROW(read_dgt_extent(f.state));
  expect_extent(f.state.aoi_extent, 500000, 5000000, 510000, 5010000);
}

TEST(GrowExtentByBuffer, WidensEverySide) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  RunState state(kelpan::profile, console);
  state.aoi_extent = {500000, 5000000, 510000, 5010000};
  state.buffer_width = 100;
  // The test does not set `buffer_on`: this function widens by `buffer_width` without regard to
  // the switch, which load_boundary() heeds.
  grow_extent_by_buffer(state);
  expect_extent(state.aoi_extent, 499900, 4999900, 510100, 5010100);
}

TEST(GrowExtentByBuffer, OverflowIsArithmeticOverflow) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  RunState state(morvik::profile, console);
  state.buffer_width = 10;
  // Each extent puts one side within 10 of its 32-bit limit and leaves the others at 0, so all
  // four sides need their own check. INT32_MIN + 5 less 10, for example, falls 5 below the range.
  for (AoiExtent a : {AoiExtent{INT32_MIN + 5, 0, 0, 0}, AoiExtent{0, 0, INT32_MAX - 5, 0},
                      AoiExtent{0, INT32_MIN, 0, 0}, AoiExtent{0, 0, 0, INT32_MAX}}) {
    state.aoi_extent = a;
    EXPECT_EQ(runtime_code([&] { grow_extent_by_buffer(state); }), kArithmeticOverflow);
  }
}

TEST(LoadBoundary, DgtIsReadThenGrownWhenBufferOn) {
  for (bool buffer_on : {false, true}) {
    ScriptFixture f(tashen::profile);
    test::write_file(f.dir / "AREA.DGT", box_header());
    f.state.boundary_kind = BoundaryKind::dgt;
    f.state.dgt_name = std::string_view("AREA.DGT");
    // The width is set in both rounds, so the extent may change only because of `buffer_on`.
    f.state.buffer_width = 100;
    f.state.buffer_on = buffer_on;
    load_boundary(f.state);
    int32_t b = buffer_on ? 100 : 0;
    expect_extent(f.state.aoi_extent, 500000 - b, 5000000 - b, 510000 + b, 5010000 + b);
  }
}

}  // namespace
}  // namespace vorn
