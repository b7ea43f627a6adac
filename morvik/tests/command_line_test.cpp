// The seven positional arguments: what each accepts, its complaint, and the
// usage block that ends the run without the Enter wait.
#include "morvik/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "morvik/morvik.hpp"
#include "testsupport/support.hpp"

namespace vorn::morvik {
namespace {

using test::ScopedCwd;
using test::TempDir;

// Compared character by character with the console output, so its spelling and its unbalanced
// brackets are part of the expectation.
const std::string kUsage =
    "\nUSAGE: MORVIK <in file> <out file> <CD Drive> <Datum (27 or 83)>\n"
    "<Output Type: Vorn/Gis-erdas/Tiff)) <Clip Y/N> <buffer in meters)\n"
    "EXAMPLE: MORVIK PARK PARKDRG E 27 T Y 10\n";

// Gives each test a directory of its own, made current, with one boundary file of each kind.
// Members are built in the order declared: the console needs both streams and the state needs the
// console, so their order must stay.
class MorvikCommandLine : public ::testing::Test {
 protected:
  MorvikCommandLine() : cwd(dir.path()) {
    // Empty files will do, because the command line checks here depend on names and existence, not
    // on contents.
    test::write_file(dir / "PARK.DGT", "");
    test::write_file(dir / "MOR.DXF", "");
    test::write_file(dir / "AREA.SHP", "");
  }
  // Runs the command line; returns "ok", "usage" or "fatal".
  std::string read(const std::vector<std::string>& args) {
    // Tells the two ways of stopping apart: ImmediateExit is the usage ending and must carry code
    // 1, while FatalStop is the ending with an error message.
    try {
      read_command_line(state, args);
      return "ok";
    } catch (const ImmediateExit& e) {
      EXPECT_EQ(e.code, 1);
      return "usage";
    } catch (const FatalStop&) {
      return "fatal";
    }
  }

  TempDir dir;
  ScopedCwd cwd;
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  MorvikState state{console};
};

TEST_F(MorvikCommandLine, AcceptedArgumentsSetTheRun) {
  // The arguments are mostly lower case to show what is converted: file names and the output type
  // come out in capitals, while the boundary argument stays as typed. The eighth argument is
  // ignored.
  ASSERT_EQ(read({"park", "parkdrg", "e", "83", "Tiff", "y", "10", "extra"}), "ok");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(state.boundary_argument, "park");
  EXPECT_EQ(state.boundary_kind, BoundaryKind::dgt);
  EXPECT_EQ(state.dgt_name, "PARK.DGT");
  EXPECT_EQ(state.output_name, "PARKDRG.VRN");
  EXPECT_EQ(state.drive_letter, 'e');  // kept as typed
  EXPECT_EQ(state.datum, 83);
  EXPECT_EQ(state.output_type, 'T');
  EXPECT_TRUE(state.clip_requested);
  EXPECT_EQ(state.buffer_width, 10);
  EXPECT_TRUE(state.buffer_on);
  EXPECT_EQ(state.cell_size, 2.4384);
}

struct ValueCase {
  std::vector<std::string> args;
  char output_type;
  bool clip;
  int16_t buffer;
  bool buffer_on;
  int16_t datum;
};

// The rows share one state, and clip and buffer_on go from false to true, with clip going back to
// false. A reader that set a flag but failed to clear it would be caught by the last row.
TEST_F(MorvikCommandLine, OnlyTheFirstCharacterOfTypeAndClipCounts) {
  // 32767 is the largest 16-bit buffer width, and +83 shows that a signed datum is read as a
  // number.
  const std::vector<ValueCase> cases = {
      {{"PARK.DGT", "MAP.VRN", "D", "27", "Erdas", "No", "0"}, 'E', false, 0, false, 27},
      {{"PARK.DGT", "MAP.VRN", "D", "27", "gis", "yes", "32767"}, 'G', true, 32767, true, 27},
      {{"PARK.DGT", "MAP.VRN", "D", "+83", "t", "N", "1"}, 'T', false, 1, true, 83},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.args[4]);
    ASSERT_EQ(read(c.args), "ok");
    EXPECT_EQ(state.output_type, c.output_type);
    EXPECT_EQ(state.clip_requested, c.clip);
    EXPECT_EQ(state.buffer_width, c.buffer);
    EXPECT_EQ(state.buffer_on, c.buffer_on);
    EXPECT_EQ(state.datum, c.datum);
  }
}

TEST_F(MorvikCommandLine, BoundaryKindByExtensionOrFirstExistingFile) {
  struct Case {
    const char* argument;
    BoundaryKind kind;
    const char* name;
  };
  // With both files present, the argument without an extension has to settle on the DGT.
  test::write_file(dir / "BOTH.DGT", "");
  test::write_file(dir / "BOTH.DXF", "");
  for (const Case& c :
       {Case{"mor", BoundaryKind::dxf, "MOR.DXF"}, Case{"both", BoundaryKind::dgt, "BOTH.DGT"},
        Case{"area", BoundaryKind::shape, "AREA.SHP"},
        Case{"Mor.Dxf", BoundaryKind::dxf, "MOR.DXF"}}) {
    SCOPED_TRACE(c.argument);
    // A new state for each case keeps a name stored by an earlier one from passing for this one's.
    MorvikState s(console);
    read_command_line(s, {c.argument, "x", "E", "27", "E", "N", "0"});
    EXPECT_EQ(s.boundary_kind, c.kind);
    // Each kind of boundary has its own name field, so the check looks at the one that belongs to
    // the expected kind.
    const Text61& name = c.kind == BoundaryKind::dgt   ? s.dgt_name
                         : c.kind == BoundaryKind::dxf ? s.dxf_name
                                                       : s.shp_name;
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(MorvikCommandLine, OutputNameGetsVrnUnlessItEndsSo) {
  struct Case {
    const char* argument;
    const char* name;
  };
  // The ending is judged without a dot: ABVRN counts as complete and stays as it is. The bare name
  // VRN is no such ending and becomes VRN.VRN.
  for (const Case& c : {Case{"parkdrg", "PARKDRG.VRN"}, Case{"MAP.VRN", "MAP.VRN"},
                        Case{"ABVRN", "ABVRN"}, Case{"VRN", "VRN.VRN"}}) {
    ASSERT_EQ(read({"PARK", c.argument, "E", "27", "E", "N", "0"}), "ok");
    EXPECT_EQ(state.output_name, c.name);
  }
}

struct RejectCase {
  const char* what;
  std::vector<std::string> args;
  const char* outcome;
  std::string console;
};

TEST_F(MorvikCommandLine, RejectedArgumentsAndTheirMessages) {
  // Complaints about datum, output type, clip and buffer are gathered in that order and the usage
  // block follows once, as the row with four bad values shows. The boundary is looked up earlier:
  // the missing file is reported alone although its row also has datum 28. The values 40000 and
  // 32768 are whole numbers that do not fit 16 bits.
  const std::vector<RejectCase> cases = {
      {"six arguments", {"PARK", "OUT", "E", "27", "E", "N"}, "usage", kUsage},
      {"none", {}, "usage", kUsage},
      {"datum 28, clip X, buffer -5",
       {"PARK", "OUT", "E", "28", "E", "X", "-5"},
       "usage",
       "\nInvalid DATUM (27 or 83): 28\n\nInvalid Clip Option (Y or N): X\n"
       "\nInvalid buffer size -5\n" +
           kUsage},
      {"datum beyond 16 bits",
       {"PARK", "OUT", "E", "40000", "E", "N", "0"},
       "usage",
       "\nInvalid DATUM (27 or 83): 40000\n" + kUsage},
      {"buffer beyond 16 bits",
       {"PARK", "OUT", "E", "27", "E", "N", "32768"},
       "usage",
       "\nInvalid buffer size 32768\n" + kUsage},
      {"all four",
       {"PARK", "OUT", "E", "x", "Q", "", "1.5"},
       "usage",
       "\nInvalid DATUM (27 or 83): x\n\nOutput Type (E/G/T): Q\n"
       "\nInvalid Clip Option (Y or N): \n\nInvalid buffer size 1.5\n" +
           kUsage},
      {"empty output type",
       {"PARK", "OUT", "E", "83", "", "N", "0"},
       "usage",
       "\nOutput Type (E/G/T): \n" + kUsage},
      {"missing boundary",
       {"nothere", "OUT", "E", "28", "E", "N", "0"},
       "fatal",
       "\nFile not found NOTHERE.DGT\n"},
      {"two-letter extension",
       {"PARK.DG", "OUT", "E", "27", "E", "N", "0"},
       "fatal",
       "\nNot a valid <in file> : PARK.DG\n"},
      {"wrong kind",
       {"PARK.TXT", "OUT", "E", "27", "E", "N", "0"},
       "fatal",
       "\nNot a valid <in file> : PARK.TXT\n"},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is shared by the rows, so it is emptied to compare the text of one row by itself.
    out.str("");
    EXPECT_EQ(read(c.args), c.outcome);
    EXPECT_EQ(out.str(), c.console);
  }
}

class MorvikHostFirst : public ::testing::Test {
 protected:
  TempDir dir;
};

// Four arguments would bring up the usage block, so its absence from the output proves that the
// host is looked for first.
TEST_F(MorvikHostFirst, MissingHostStopsBeforeTheCommandLine) {
  ScopedCwd cwd(dir.path());
  test::ScopedEnv cgipath("CGIPATH", dir / "nohost/DEVICES");
  std::ostringstream out, err;
  // The single newline answers the Enter wait that closes this fatal ending.
  std::istringstream in("\n");
  Console console(out, in, false);
  int code = run_morvik({"PARK", "OUT", "E", "28"}, console, err);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.str(),
            "\nFATAL ERROR ****   Could not find vorn.exe   ***\n"
            "This program uses the system environment variable CGIPATH\n"
            "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n"
            "\nPress ENTER to continue...\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(MorvikHostFirst, UsageEndsWithoutTheEnterWait) {
  ScopedCwd cwd(dir.path());
  // The host program is expected beside the DEVICES directory, in the parent of the path CGIPATH
  // names. DEVICES itself need not exist for this test.
  test::write_file(dir / "host/vorn.exe", "");
  test::ScopedEnv cgipath("CGIPATH", dir / "host/DEVICES");
  std::ostringstream out, err;
  std::istringstream in;
  Console console(out, in, false);
  EXPECT_EQ(run_morvik({"PARK"}, console, err), 1);
  // The whole output is compared, so a prompt for Enter after the usage block would fail the test.
  EXPECT_EQ(out.str(), kUsage);
}

}  // namespace
}  // namespace vorn::morvik
