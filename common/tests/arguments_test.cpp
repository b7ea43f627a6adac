/*
 * Pins how command-line text becomes run settings: the integer parsers, the output name, the
 * letter and number options, the keep mark and the search for the boundary file. The option tests
 * share one state across their cases, so each table loop first puts the field back to a known
 * value and read() empties the captured output. The boundary tests work on real files in a
 * temporary current directory and build a new RunState for each parse, mostly under all three
 * profiles, since a missing bare name ends the run differently by tool.
 */
#include "common/arguments.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/path.hpp"
#include "tashen/tashen_profile.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

// A sign and leading zeros are accepted, but the whole text has to be the number: a space on
// either side, a decimal point or a hex prefix gives nullopt. 70000 has to be refused, not wrapped
// to 4464, and the long row of nines is too large even for 64 bits.
TEST(ParseInt16, WholeNumbersThatFit) {
  const std::vector<std::pair<const char*, std::optional<int16_t>>> cases = {
      {"0", 0},
      {"2", 2},
      {"007", 7},
      {"+5", 5},
      {"-3", -3},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", std::nullopt},
      {"-32769", std::nullopt},
      {"70000", std::nullopt},
      {"99999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"2.5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12x", std::nullopt},
      {"N", std::nullopt},
      {"0x10", std::nullopt},
      {"--5", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parse_int16(text), expected) << '"' << text << '"';
}

// The same rules with wider limits: 70000 fits here although parse_int16 refuses it, and the
// values just past either end give nullopt.
TEST(ParseInt32, WholeNumbersThatFit) {
  const std::vector<std::pair<const char*, std::optional<int32_t>>> cases = {
      {"83", 83},
      {"70000", 70000},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"27a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parse_int32(text), expected) << '"' << text << '"';
}

// The argument is upper-cased and kept if it ends in VRN and has at least five characters: MYVRN
// stays, while XVRN with four becomes XVRN.VRN. The dot is not looked for, and another extension
// is added to, not replaced.
TEST(OutputNameFromArgument, AppendsVrnUnlessLongAndEndingInIt) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"out", "OUT.VRN"},         {"OUT.VRN", "OUT.VRN"}, {"MYVRN", "MYVRN"},
      {"abvrn", "ABVRN"},         {"XVRN", "XVRN.VRN"},   {"VRN", "VRN.VRN"},
      {"parkdrg", "PARKDRG.VRN"}, {"map.vrn", "MAP.VRN"}, {"out.tif", "OUT.TIF.VRN"},
  };
  for (const auto& [argument, expected] : cases)
    EXPECT_EQ(output_name_from_argument(argument), expected) << argument;
}

// Each option argument read into one state: what it answered, the report and
// the fields it set (a refused one leaves them).
class OptionArguments : public ::testing::Test {
 protected:
  // A template, so that one helper serves each parser that takes a state and an argument. Emptying
  // the capture first leaves in out just the report of this call.
  template <typename Parse>
  bool read(Parse parse, std::string_view argument) {
    out.str("");
    return parse(state, argument);
  }
  // The order matters: console is built on the two streams and state on console, and members are
  // built from top to bottom.
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  RunState state{morvik::profile, console};
};

TEST_F(OptionArguments, ClipTakesTheFirstLetterInEitherCase) {
  const struct {
    const char* argument;
    bool accepted;
    bool clip;
  } cases[] = {{"Y", true, true},  {"y", true, true},   {"yes", true, true},
               {"N", true, false}, {"no", true, false}, {"", false, true},
               {"X", false, true}, {" Y", false, true}, {"1", false, true}};
  for (const auto& c : cases) {
    // Starts as true so that N has to clear it and a refused argument has to leave it; the Y cases
    // can show only that it stays set.
    state.clip_requested = true;
    EXPECT_EQ(read(parse_clip_argument, c.argument), c.accepted) << c.argument;
    EXPECT_EQ(state.clip_requested, c.clip) << c.argument;
    EXPECT_EQ(out.str(),
              c.accepted ? "" : "\nInvalid Clip Option (Y or N): " + std::string(c.argument) + "\n")
        << c.argument;
  }
}

// The flag is written on success only: "maybe" is refused for its m, and flag keeps the true of
// the call before. The output of both calls is compared at the end, which also shows that the
// accepted one wrote nothing.
TEST_F(OptionArguments, YesNoReportsWithTheCallersMessage) {
  bool flag = false;
  out.str("");
  EXPECT_TRUE(parse_yes_no(state, "y", "Invalid STRETCH (Y or N): ", flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(parse_yes_no(state, "maybe", "Invalid STRETCH (Y or N): ", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(out.str(), "\nInvalid STRETCH (Y or N): maybe\n");
}

// Width and switch are set together: 0 is accepted and turns the buffer off, a width above 0 turns
// it on. -1 is a whole number but below the range, and 32768 does not fit the 16-bit width.
TEST_F(OptionArguments, BufferIsAWholeNumberFromZeroUp) {
  const struct {
    const char* argument;
    bool accepted;
    int16_t width;
    bool on;
  } cases[] = {{"0", true, 0, false},        {"10", true, 10, true},  {"+7", true, 7, true},
               {"32767", true, 32767, true}, {"-1", false, 99, true}, {"32768", false, 99, true},
               {"1.5", false, 99, true},     {"", false, 99, true},   {"ten", false, 99, true}};
  for (const auto& c : cases) {
    // No accepted case has the width 99, so finding it afterwards shows that a refused argument
    // left the field alone.
    state.buffer_width = 99;
    state.buffer_on = true;
    EXPECT_EQ(read(parse_buffer_argument, c.argument), c.accepted) << c.argument;
    EXPECT_EQ(state.buffer_width, c.width) << c.argument;
    EXPECT_EQ(state.buffer_on, c.on) << c.argument;
    EXPECT_EQ(out.str(),
              c.accepted ? "" : "\nInvalid buffer size " + std::string(c.argument) + "\n")
        << c.argument;
  }
}

// The number is compared, not the text, so 083 passes. 65619 is 65536 + 83 and 4294967379 is
// 4294967296 + 83: cut to 16 or 32 bits before the comparison, they would pass as 83.
TEST_F(OptionArguments, DatumIs27Or83) {
  const struct {
    const char* argument;
    bool accepted;
    int16_t datum;
  } cases[] = {{"27", true, 27},         {"83", true, 83},    {"083", true, 83},
               {"28", false, 0},         {"", false, 0},      {"65619", false, 0},
               {"4294967379", false, 0}, {"NAD83", false, 0}, {"83.0", false, 0}};
  for (const auto& c : cases) {
    state.result_datum = 0;
    EXPECT_EQ(read(parse_datum_argument, c.argument), c.accepted) << c.argument;
    EXPECT_EQ(state.result_datum, c.datum) << c.argument;
    EXPECT_EQ(out.str(),
              c.accepted ? "" : "\nInvalid DATUM (27 or 83): " + std::string(c.argument) + "\n")
        << c.argument;
  }
}

// The first letter is stored in upper case, so "tiff" gives T. A refused argument leaves the blank
// set before the call, and a leading space is refused, not skipped.
TEST_F(OptionArguments, OutputTypeIsEGOrTByTheFirstLetter) {
  const struct {
    const char* argument;
    bool accepted;
    char type;
  } cases[] = {{"E", true, 'E'},  {"g", true, 'G'}, {"tiff", true, 'T'},
               {"V", false, ' '}, {"", false, ' '}, {" T", false, ' '}};
  for (const auto& c : cases) {
    state.output_type = ' ';
    EXPECT_EQ(read(parse_output_type_argument, c.argument), c.accepted) << c.argument;
    EXPECT_EQ(state.output_type, c.type) << c.argument;
    EXPECT_EQ(out.str(),
              c.accepted ? "" : "\nOutput Type (E/G/T): " + std::string(c.argument) + "\n")
        << c.argument;
  }
}

// Just the exact text # is the keep mark, so ## is an ordinary argument. Index 4 is past the end
// of the list and has to answer false without reading there.
TEST(ArgumentGiven, PresentAndNotTheKeepMark) {
  const std::vector<std::string> args = {"a", "#", "", "##"};
  EXPECT_TRUE(argument_given(args, 0));
  EXPECT_FALSE(argument_given(args, 1));
  EXPECT_TRUE(argument_given(args, 2));  // an empty argument is given
  EXPECT_TRUE(argument_given(args, 3));
  EXPECT_FALSE(argument_given(args, 4));
}

// Each test gets a new, empty current directory, so a lookup finds just the files the test made.
// dir comes before cwd because cwd needs its path; destruction runs the other way, so cwd ends
// before dir does.
class BoundaryArgument : public ::testing::Test {
 protected:
  void files(const std::vector<std::string>& names) {
    for (const auto& n : names) test::write_file(dir / n, "x");
  }
  test::TempDir dir;
  test::ScopedCwd cwd{dir.path()};
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
};

// The files to create, the argument to parse, and the kind and name the state has to hold
// afterwards. The name is upper case even where the file on disk is not.
struct FoundCase {
  std::vector<std::string> files;
  const char* argument;
  BoundaryKind kind;
  const char* name;
};

// A bare name is tried as DGT before DXF and as DXF before SHP, whatever order the files were made
// in. With an extension given, the last dot counts: a.b.dxf is a DXF file.
TEST_F(BoundaryArgument, FindsTheBoundaryFile) {
  const std::vector<FoundCase> cases = {
      {{"park.dxf", "PARK.SHP"}, "park", BoundaryKind::dxf, "PARK.DXF"},
      {{"PARK.DGT", "park.dxf"}, "Park", BoundaryKind::dgt, "PARK.DGT"},
      {{"PARK.SHP"}, "PARK", BoundaryKind::shape, "PARK.SHP"},
      {{"park.dgt"}, "park.dgt", BoundaryKind::dgt, "PARK.DGT"},
      {{"Park.Shp"}, "park.shp", BoundaryKind::shape, "PARK.SHP"},
      {{"A.B.DXF"}, "a.b.dxf", BoundaryKind::dxf, "A.B.DXF"},
  };
  for (const FoundCase& c : cases) {
    // Each case needs its own directory: in a shared one, the PARK.DGT of the second case would
    // still be there in the third and win over PARK.SHP.
    test::TempDir here;
    test::ScopedCwd in_here(here.path());
    for (const auto& n : c.files) test::write_file(here / n, "x");
    for (const ToolProfile* tool : {&kelpan::profile, &morvik::profile, &tashen::profile}) {
      RunState state(*tool, console);
      parse_boundary_argument(state, c.argument);
      EXPECT_EQ(state.boundary_kind, c.kind) << c.argument;
      // Each kind has its own name field in the state; the one belonging to the expected kind is
      // compared.
      const Text61& name = c.kind == BoundaryKind::dgt   ? state.dgt_name
                           : c.kind == BoundaryKind::dxf ? state.dxf_name
                                                         : state.shp_name;
      EXPECT_EQ(name, c.name) << c.argument;
    }
  }
  EXPECT_EQ(out.str(), "");
}

// An argument with a dot is not tried under other extensions: PARK.DG ends the run although
// PARK.DXF is there. A known extension without its file (area.dgt) and an existing file of an
// unknown type (park.txt) get the same message.
TEST_F(BoundaryArgument, NotAValidInFile) {
  files({"park.txt", "PARK.DXF"});
  const std::vector<const char*> arguments = {"PARK.DG", "area.dgt",  "park.txt", "park.shp",
                                              ".DG",     "park.dxf.", "pa.rk"};
  for (const char* argument : arguments) {
    for (const ToolProfile* tool : {&kelpan::profile, &morvik::profile, &tashen::profile}) {
      out.str("");
      RunState state(*tool, console);
      EXPECT_THROW(parse_boundary_argument(state, argument), FatalStop) << argument;
      EXPECT_EQ(out.str(), "\nNot a valid <in file> : " + upper(argument) + "\n");
    }
  }
}

// The message is the same for the three tools and names the DGT file, the first one tried. Kelpan
// leaves through ImmediateExit, the other two through FatalStop, which run_tool follows with a
// wait for Enter.
TEST_F(BoundaryArgument, BareNameWithoutAnyFile) {
  RunState kelpan(kelpan::profile, console);
  try {
    parse_boundary_argument(kelpan, "area");
    FAIL() << "no end";
  } catch (const ImmediateExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(out.str(), "\nFile not found AREA.DGT\n");
  for (const ToolProfile* tool : {&morvik::profile, &tashen::profile}) {
    out.str("");
    RunState state(*tool, console);
    EXPECT_THROW(parse_boundary_argument(state, "area"), FatalStop);
    EXPECT_EQ(out.str(), "\nFile not found AREA.DGT\n");
  }
}

// The argument is held in 61 characters like every name: a longer one loses
// its extension and is then looked for as a bare name.
TEST_F(BoundaryArgument, LongNamesAreCutWhereStored) {
  // Of the 70 letters 61 are kept, and .dgt goes with the rest. The first parse therefore reports
  // the cut name with .DGT added, and the second finds the SHP file although the argument said
  // dgt.
  const std::string stored(61, 'B');
  RunState state(tashen::profile, console);
  EXPECT_THROW(parse_boundary_argument(state, std::string(70, 'b') + ".dgt"), FatalStop);
  EXPECT_EQ(out.str(), "\nFile not found " + stored + ".DGT\n");
  files({stored + ".SHP"});
  RunState found(morvik::profile, console);
  parse_boundary_argument(found, std::string(70, 'b') + ".dgt");
  EXPECT_EQ(found.boundary_kind, BoundaryKind::shape);
  // The name with its extension has 65 characters and the field keeps 61, so the stored name has
  // lost .SHP.
  EXPECT_EQ(found.shp_name, std::string(61, 'B'));
}

}  // namespace
}  // namespace vorn
