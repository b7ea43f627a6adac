// The eight arguments, the scale table and the size limit in cells.
#include "tashen/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tashen/pipeline.hpp"
#include "tashen/scales.hpp"
#include "testsupport/support.hpp"

namespace vorn::tashen {
namespace {

using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

// Each test parses in its own scratch directory, because the parser looks for the boundary file on
// disk. Member order matters: the directory exists before it becomes current, and the streams
// exist before the console that uses them, which in turn precedes the state.
class CommandLine : public ::testing::Test {
 protected:
  CommandLine() : cwd_(dir_.path()) {
    test::write_file(dir_ / "AREA.DGT", std::string(128, '\0'));
    // Needed by the usage example, whose boundary must be found before its other arguments are
    // judged.
    test::write_file(dir_ / "THEPOLY.DGT", std::string(128, '\0'));
    test::write_file(dir_ / "shape.shp", "");
  }

  // The environment's sheet roots are loaded first, so that arguments five and six can replace
  // them and "#" or an absent argument leaves them in place.
  bool parse(const std::vector<std::string>& args) {
    read_sheet_roots(state);
    return parse_tashen_arguments(state, args);
  }

  TempDir dir_;
  ScopedCwd cwd_;
  ScopedEnv first_{"DRGFIRST", "F:\\DRG"};
  ScopedEnv src_{"DRGSRC", "E:"};
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  TashenState state{console};
};

// With only four arguments the scale falls back to 24 and both roots come from the fixture's
// environment. The boundary name gains its extension and the output name is upper-cased, while
// boundary_argument stays as typed.
TEST_F(CommandLine, FourArgumentsTakeTheDefaultsAndTheEnvironment) {
  ASSERT_TRUE(parse({"AREA", "OUT", "N", "0"}));
  EXPECT_EQ(state.boundary_kind, BoundaryKind::dgt);
  EXPECT_EQ(state.dgt_name, "AREA.DGT");
  EXPECT_EQ(state.boundary_argument, "AREA");
  EXPECT_EQ(state.output_name, "OUT.VRN");
  EXPECT_FALSE(state.clip_requested);
  EXPECT_FALSE(state.buffer_on);
  EXPECT_EQ(state.buffer_width, 0);
  EXPECT_EQ(state.scale_name, "024K");
  EXPECT_EQ(state.scale_digit, '3');
  EXPECT_EQ(state.cell_size, 2.4384);
  EXPECT_EQ(state.drgfirst_dir, "F:\\DRG");
  EXPECT_EQ(state.drgsrc_dir, "E:");
  EXPECT_EQ(out.str(), "");
}

// Every value differs from its default, so an argument that was ignored would show. The lower-case
// "shape" also proves that a SHAPE file is found from its bare name.
TEST_F(CommandLine, AllEightArguments) {
  ASSERT_TRUE(
      parse({"shape", "result.vrn", "yes", "25", "c:\\Copy", "D:\\cd", "250", "G:\\GIS\\DEVICES"}));
  EXPECT_EQ(state.boundary_kind, BoundaryKind::shape);
  EXPECT_EQ(state.shp_name, "SHAPE.SHP");
  EXPECT_EQ(state.boundary_argument, "shape");
  EXPECT_EQ(state.output_name, "RESULT.VRN");
  EXPECT_TRUE(state.clip_requested);
  EXPECT_TRUE(state.buffer_on);
  EXPECT_EQ(state.buffer_width, 25);
  EXPECT_EQ(state.drgfirst_dir, "c:\\Copy");  // as typed, not upper-cased
  EXPECT_EQ(state.drgsrc_dir, "D:\\cd");
  EXPECT_EQ(state.scale_name, "250K");
  EXPECT_EQ(state.scale_digit, '1');
  EXPECT_EQ(state.cell_size, 25.4);
  EXPECT_EQ(state.host_dir, "G:\\GIS\\");
}

TEST_F(CommandLine, HashKeepsDefaultsAndEnvironment) {
  // Set beforehand so that a "#" that cleared the host directory would be noticed.
  state.host_dir = std::string_view("H:\\HOST\\");
  ASSERT_TRUE(parse({"AREA", "OUT", "n", "0", "#", "#", "#", "#"}));
  EXPECT_EQ(state.drgfirst_dir, "F:\\DRG");
  EXPECT_EQ(state.drgsrc_dir, "E:");
  EXPECT_EQ(state.scale_name, "024K");
  EXPECT_EQ(state.host_dir, "H:\\HOST\\");
}

// The scale is compared as a number, not as text, which is why "0024" selects the same row as
// "24".
TEST_F(CommandLine, ScaleTable) {
  const struct {
    const char* argument;
    const char* name;
    char digit;
    double cell_size;
  } cases[] = {
      {"24", "024K", '3', 2.4384},
      {"100", "100K", '2', 10.16},
      {"250", "250K", '1', 25.4},
      {"0024", "024K", '3', 2.4384},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    // A new state for each row keeps one scale's values from hiding a failure to set the next.
    TashenState s(console);
    ASSERT_TRUE(parse_tashen_arguments(s, {"AREA", "OUT", "N", "0", "#", "#", c.argument}));
    EXPECT_EQ(s.scale_name, c.name);
    EXPECT_EQ(s.scale_digit, c.digit);
    EXPECT_EQ(s.cell_size, c.cell_size);
  }
}

// Seven characters are cut whatever they spell: "D:\GIS\BIN" has ten, so only "D:\" is left. An
// argument of seven or fewer leaves an empty directory; unlike "#", an empty argument clears the
// earlier value.
TEST_F(CommandLine, HostArgumentLosesItsLastSevenCharacters) {
  const struct {
    const char* argument;
    const char* host_dir;
  } cases[] = {
      {"D:\\GIS\\DEVICES", "D:\\GIS\\"},
      {"D:\\GIS\\BIN", "D:\\"},
      {"DEVICES", ""},
      {"SHORT", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    TashenState s(console);
    // A preset value makes the empty results meaningful, since they must have replaced it.
    s.host_dir = std::string_view("C:\\VORN7\\");
    ASSERT_TRUE(parse_tashen_arguments(s, {"AREA", "OUT", "N", "0", "#", "#", "#", c.argument}));
    EXPECT_EQ(s.host_dir, c.host_dir) << c.argument;
  }
}

struct RejectCase {
  std::vector<std::string> args;
  const char* console;
};

// Bad clip, buffer and scale values are all reported in one pass, in argument order, before the
// parser returns false. Fewer than four arguments return false with no message of their own. The
// scale 65560 is 65536 + 24, so it would pass as 24 if it were cut to 16 bits.
TEST_F(CommandLine, RejectedArgumentsWriteTheirOwnMessages) {
  const RejectCase cases[] = {
      {{}, ""},
      {{"AREA", "OUT", "N"}, ""},
      // The usage line's own example puts the scale where the clip belongs.
      {{"THEPOLY", "NEWDRG", "100", "N", "0"},
       "\nInvalid Clip Option (Y or N): 100\n\nInvalid buffer size N\n"},
      {{"AREA", "OUT", "", "0"}, "\nInvalid Clip Option (Y or N): \n"},
      {{"AREA", "OUT", "x", "0"}, "\nInvalid Clip Option (Y or N): x\n"},
      {{"AREA", "OUT", "N", "-5"}, "\nInvalid buffer size -5\n"},
      {{"AREA", "OUT", "N", "12x"}, "\nInvalid buffer size 12x\n"},
      {{"AREA", "OUT", "N", ""}, "\nInvalid buffer size \n"},
      {{"AREA", "OUT", "N", "40000"}, "\nInvalid buffer size 40000\n"},  // beyond 16 bits
      {{"AREA", "OUT", "N", "0", "#", "#", "50"}, "\nInvalid SCALE size 50\n"},
      {{"AREA", "OUT", "N", "0", "#", "#", "0"}, "\nInvalid SCALE size 0\n"},
      {{"AREA", "OUT", "N", "0", "#", "#", "24K"}, "\nInvalid SCALE size 24K\n"},
      {{"AREA", "OUT", "N", "0", "#", "#", "65560"}, "\nInvalid SCALE size 65560\n"},
      {{"AREA", "OUT", "N", "0", "#", "#", ""}, "\nInvalid SCALE size \n"},
      {{"AREA", "OUT", "Q", "-1", "#", "#", "1"},
       "\nInvalid Clip Option (Y or N): Q\n\nInvalid buffer size -1\n\nInvalid SCALE size 1\n"},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The console writes to one shared stream, so the previous row's text has to be cleared.
    out.str("");
    TashenState s(console);
    EXPECT_FALSE(parse_tashen_arguments(s, c.args));
    EXPECT_EQ(out.str(), c.console);
  }
}

// A boundary that is malformed or missing throws instead of returning false. The clip and buffer
// arguments are bad as well, yet the expected text holds only the boundary message, which fixes
// the order: the boundary is judged first.
TEST_F(CommandLine, BadBoundaryNameStopsDuringParsing) {
  const struct {
    const char* argument;
    const char* console;
  } cases[] = {
      {"area.dxf", "\nNot a valid <in file> : AREA.DXF\n"},
      {"A.DG", "\nNot a valid <in file> : A.DG\n"},
      {"park", "\nFile not found PARK.DGT\n"},
  };
  for (const auto& c : cases) {
    out.str("");
    TashenState s(console);
    EXPECT_THROW(parse_tashen_arguments(s, {c.argument, "OUT", "bad", "bad"}), FatalStop);
    EXPECT_EQ(out.str(), c.console) << c.argument;
  }
}

// Width and height are in metres, the unit of the extent; the test divides them by the cell size
// to get cells.
struct SizeCase {
  ScaleRow scale;
  int32_t width, height;
  const char* console;  // empty: passes
};

TEST(ImageSize, LimitInCellsToldInMiles) {
  const SizeCase cases[] = {
      {kScale24, 79000, 1000, ""},
      {kScale24, 79248, 79248, ""},  // exactly 32500 cells
      {kScale24, 80000, 1000,
       "\nAborting, VORN7 Limitation, Maximum image width is 49.24 miles.\n"},
      {kScale24, 1000, 80000,
       "\nAborting, VORN7 Limitation, Maximun image height is  49.24 miles.\n"},
      {kScale24, 80000, 80000,
       "\nAborting, VORN7 Limitation, Maximum image width is 49.24 miles.\n"},
      {kScale100, 80000, 80000, ""},
      {kScale100, 330200, 330200, ""},
      {kScale100, 330300, 1000,
       "\nAborting, VORN7 Limitation, Maximum image width is 205.18 miles.\n"},
      {kScale250, 825500, 825500, ""},
      {kScale250, 1000, 825600,
       "\nAborting, VORN7 Limitation, Maximun image height is  512.96 miles.\n"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.scale.name) + " " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in, false);
    TashenState s(console);
    // The scale goes in first because the size check needs its cell size to turn metres into
    // cells.
    apply_scale(s, c.scale);
    // Corners are in the order west, south, east, north; the check depends on their differences,
    // not on where the area lies.
    s.aoi_extent = {400000, 4800000, 400000 + c.width, 4800000 + c.height};
    bool stopped = false;
    try {
      check_image_size(s);
    } catch (const FatalStop&) {
      stopped = true;
    }
    // A stop and a message must come together: a silent stop fails here, and so does a message
    // without one.
    EXPECT_EQ(stopped, std::string(c.console) != "");
    EXPECT_EQ(out.str(), c.console);
    // Both counts are checked after a stop too, so the height in cells has to be stored even when
    // the width alone ends the run.
    EXPECT_DOUBLE_EQ(s.width_cells, c.width / c.scale.cell_size);
    EXPECT_DOUBLE_EQ(s.height_cells, c.height / c.scale.cell_size);
  }
}

}  // namespace
}  // namespace vorn::tashen
