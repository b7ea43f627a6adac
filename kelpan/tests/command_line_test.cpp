// KELPAN's command line, run as a process: every message, the usage text,
// the order of the start-up checks and the settings they produce.
#include <gtest/gtest.h>

#include "kelpan/tests/kelpan_fixture.hpp"

namespace vorn::kelpan {
namespace {

using test::KelpanTree;

// Every test lays out a KelpanTree, starts the program with a list of arguments and looks at the
// exit code, the printed text or the files left behind. A boundary that meets no quad lets a
// request pass the start-up checks and still stop early, so kNoQuads at the end of the output
// shows that the checks were passed. The order pinned down is arguments, colour table, vorn.exe,
// then output probe, with the size limits also ahead of the quad scan. The shared strings are
// compared byte for byte, so one changed message shows up in many cases.
const std::string kUsage =
    "\n"
    "USAGE: KELPAN <in file> <out file> <CD Data> <Cell Size> <Datum (27 or 83)>\n"
    "<Output Type: Vorn/Gis-erdas/Tiff> <Clip Y/N> <Stretch  Y/N> <buffer in meters>\n"
    "(DOQFIRST> <DOQSRC>\n"
    "EXAMPLE: KELPAN BOUNDARY DOQ2M E 2 83 G Y Y 10\n"
    "\n"
    "Press ENTER to continue...";

// Printed only when the table is created, so tests that expect this text need a tree without
// color/bw256.clr. The last separator is a backslash in the message, although the file is then
// found under a path with forward slashes.
const std::string kColorLines =
    "Creating directory=../host/color\n"
    "Creating color file=../host/color\\bw256.clr\n";

// A boundary far east of the state: a valid command line ends at the quad scan.
const std::string kOutsideBoundary = test::dgt_text(5000000.0, 100.0, 5001000.0, 1100.0);

// PARK stands here as typed on the command line. A request that names the boundary differently
// needs its own text, as the park.dgt case has.
const std::string kNoQuads =
    "Checking to see which Quads intersect, be patient...\n"
    "\n"
    "No Quads in Tarnia intesect with PARK\n"
    "\n"
    "Press ENTER to continue...";

// One command line and all it must print. The args start at the in file, and out is the complete
// standard output, not a part of it.
struct CommandLineCase {
  // Becomes the GoogleTest case name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  std::vector<std::string> args;
  std::string out;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, MessagesAndExitCode) {
  KelpanTree tree;
  // PARK.DGT is present in every case, so a case that keeps PARK fails only for the argument it
  // changes.
  tree.put("PARK.DGT", kOutsideBoundary);
  const auto result = tree.run(GetParam().args);
  // The valid cases end with 1 as well, because finding no quad is also a stop. Only the text
  // tells them from the rejected ones.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(result.err, "");
  // Neither a rejected command line nor an empty quad scan may get as far as starting the host.
  EXPECT_EQ(tree.host_runs(), 0);
}

// Builds a valid request with one argument replaced; index counts from 0 at the in file. The base
// list has the seven required arguments. For index 7 or 8 the optional stretch and buffer are
// added first, so with(8, "-5") gives nine arguments ending in Y and -5. The index must not be
// above 8, since the list never grows beyond nine.
std::vector<std::string> with(size_t index, const std::string& value) {
  std::vector<std::string> args = {"PARK", "OUT", "data", "2", "83", "E", "N"};
  if (index >= args.size()) args.insert(args.end(), {"Y", "0"});
  args[index] = value;
  return args;
}

// Rejected values are echoed as typed, but a rejected boundary name is echoed in upper case:
// park.txt becomes PARK.TXT. Messages pile up in argument order before one usage text, so
// every_message has six of them; the empty CD argument adds none, as cd_data_empty shows with the
// bare usage text. A bad boundary name stops the run at once without the usage text. The valid
// cases accept whole words and lower case, such as gis, yes and no.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"no_arguments", {}, kUsage},
        CommandLineCase{"six_arguments", {"PARK", "OUT", "data", "2", "83", "E"}, kUsage},
        CommandLineCase{"cell_size_real", with(3, "2.5"), "\nInvalid cell size 2.5\n" + kUsage},
        CommandLineCase{"cell_size_zero", with(3, "0"), "\nInvalid cell size 0\n" + kUsage},
        CommandLineCase{"cell_size_negative", with(3, "-3"), "\nInvalid cell size -3\n" + kUsage},
        CommandLineCase{"cell_size_beyond_16_bits", with(3, "70000"),
                        "\nInvalid cell size 70000\n" + kUsage},
        CommandLineCase{"cell_size_empty", with(3, ""), "\nInvalid cell size \n" + kUsage},
        CommandLineCase{"datum_84", with(4, "84"), "\nInvalid DATUM (27 or 83): 84\n" + kUsage},
        CommandLineCase{"datum_text", with(4, "NAD83"),
                        "\nInvalid DATUM (27 or 83): NAD83\n" + kUsage},
        CommandLineCase{"output_type_x", with(5, "X"), "\nOutput Type (E/G/T): X\n" + kUsage},
        CommandLineCase{"output_type_empty", with(5, ""), "\nOutput Type (E/G/T): \n" + kUsage},
        CommandLineCase{"clip_invalid", with(6, "maybe"),
                        "\nInvalid Clip Option (Y or N): maybe\n" + kUsage},
        CommandLineCase{"stretch_invalid", with(7, "Q"),
                        "\nInvalid STRETCH (Y or N): Q\n" + kUsage},
        CommandLineCase{"stretch_empty", with(7, ""), "\nInvalid STRETCH (Y or N): \n" + kUsage},
        CommandLineCase{"buffer_negative", with(8, "-5"), "\nInvalid buffer size -5\n" + kUsage},
        CommandLineCase{"buffer_beyond_16_bits", with(8, "99999"),
                        "\nInvalid buffer size 99999\n" + kUsage},
        CommandLineCase{"buffer_real", with(8, "1.5"), "\nInvalid buffer size 1.5\n" + kUsage},
        CommandLineCase{"cd_data_empty", with(2, ""), kUsage},
        CommandLineCase{"two_messages_in_argument_order",
                        {"PARK", "OUT", "data", "0", "83", "E", "X"},
                        "\nInvalid cell size 0\n\nInvalid Clip Option (Y or N): X\n" + kUsage},
        CommandLineCase{
            "every_message",
            {"PARK", "OUT", "", "x", "1", "Z", "Q", "W", "-1"},
            "\nInvalid cell size x\n\nInvalid DATUM (27 or 83): 1\n\nOutput Type (E/G/T): Z\n"
            "\nInvalid Clip Option (Y or N): Q\n\nInvalid STRETCH (Y or N): W\n"
            "\nInvalid buffer size -1\n" +
                kUsage},
        CommandLineCase{"boundary_extension_too_short", with(0, "PARK.DG"),
                        "\nNot a valid <in file> : PARK.DG\n\nPress ENTER to continue..."},
        CommandLineCase{"boundary_extension_unknown", with(0, "park.txt"),
                        "\nNot a valid <in file> : PARK.TXT\n\nPress ENTER to continue..."},
        CommandLineCase{"boundary_with_dot_missing", with(0, "other.dgt"),
                        "\nNot a valid <in file> : OTHER.DGT\n\nPress ENTER to continue..."},
        // The boundary is checked before the other arguments.
        CommandLineCase{"boundary_before_cell_size",
                        {"PARK.DG", "OUT", "data", "0", "83", "E", "N"},
                        "\nNot a valid <in file> : PARK.DG\n\nPress ENTER to continue..."},
        // Without a dot and no file: the end at once, no Enter wait.
        CommandLineCase{"boundary_not_found", with(0, "nope"), "\nFile not found NOPE.DGT\n"},
        CommandLineCase{
            "valid_lower_case_boundary", with(0, "park.dgt"),
            kColorLines +
                "Checking to see which Quads intersect, be patient...\n\n"
                "No Quads in Tarnia intesect with park.dgt\n\nPress ENTER to continue..."},
        CommandLineCase{"valid_output_type_word", with(5, "gis"), kColorLines + kNoQuads},
        CommandLineCase{"valid_yes_no_words",
                        {"PARK", "OUT", "data", "2", "27", "t", "yes", "no", "0"},
                        kColorLines + kNoQuads},
        CommandLineCase{"valid_one_letter_cd", with(2, "e"), kColorLines + kNoQuads},
        CommandLineCase{
            "arguments_beyond_twelve_ignored",
            {"PARK", "OUT", "data", "2", "83", "E", "N", "Y", "0", "#", "#", "#", "junk", "x"},
            kColorLines + kNoQuads}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(HostCheck, MissingHostEndsAtOnceAfterTheColourTable) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  // The folder exists but holds no vorn.exe, so the colour table can still be created in it and
  // the run gets as far as the host check.
  test::make_dirs(tree.work("../empty"));
  const auto result =
      tree.run({"PARK", "OUT", "data", "2", "83", "E", "N"}, {{"CGIPATH", "../empty/DEVICES"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out,
            "Creating directory=../empty/color\n"
            "Creating color file=../empty/color\\bw256.clr\n"
            "\n"
            "FATAL ERROR ****   Could not find vorn.exe   ***\n"
            "Looked for it at: ../empty/vorn.exe\n"
            "This program uses the system environment variable CGIPATH\n"
            "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n"
            "Hint:  the CGIPATH variable must end with \\DEVICES\n");
  // Shows that the table was really written, and that the backslash in the message did not end up
  // in a file name.
  EXPECT_TRUE(test::file_exists(tree.work("../empty/color/bw256.clr")));
  // The output probe comes after the host check.
  EXPECT_FALSE(test::file_exists(tree.work("OUT.VRN")));
}

// Arguments ten and eleven are DOQFIRST and DOQSRC, so two # entries are needed to reach the
// twelfth, which the usage text does not list.
TEST(HostCheck, TwelfthArgumentTakesThePlaceOfCgipath) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  test::make_dirs(tree.work("../empty"));
  auto result = tree.run(
      {"PARK", "OUT", "data", "2", "83", "E", "N", "Y", "0", "#", "#", "../empty/DEVICES"});
  // A search is enough here, as the full text of this stop is compared in the test above.
  EXPECT_NE(result.out.find("Looked for it at: ../empty/vorn.exe\n"), std::string::npos)
      << result.out;
  // "#" keeps CGIPATH's host.
  result = tree.run({"PARK", "OUT", "data", "2", "83", "E", "N", "Y", "0", "#", "#", "#"});
  // The colour lines are expected although this is the second run in the tree: the first one
  // worked on ../empty and left the host's own folder without a table.
  EXPECT_EQ(result.out, kColorLines + kNoQuads);
}

TEST(HostCheck, InvalidCommandLineComesBeforeTheColourTableAndHost) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  // Two faults at once, a cell size of 0 and a CGIPATH without a host. Only the first may be
  // reported.
  const auto result =
      tree.run({"PARK", "OUT", "data", "0", "83", "E", "N"}, {{"CGIPATH", "../none/DEVICES"}});
  EXPECT_EQ(result.out, "\nInvalid cell size 0\n" + kUsage);
  EXPECT_FALSE(test::file_exists(tree.host("color")));
}

TEST(ColourTable, ExistingTableIsKeptAndNotReported) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  // An empty file counts as an existing table. This shows that its presence decides, not its
  // contents, and a rewrite would be noticed at once.
  test::write_file(tree.host("color/bw256.clr"), "");
  const auto result = tree.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.out, kNoQuads);
  EXPECT_EQ(test::read_file(tree.host("color/bw256.clr")), "");
}

// Each row is 20 bytes: an index of width 3, three levels of width 5 and the CR LF. Row n
// therefore starts at byte n * 20. The rows checked up to 253 equal n * 1000 / 255 cut to a whole
// number, for example 13000 / 255 = 50.98 gives 50. Row 254 is already at 1000, where that formula
// would give 996.
TEST(ColourTable, NewTableIsTheGreyRamp) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  tree.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  const std::string table = test::read_file(tree.host("color/bw256.clr"));
  ASSERT_EQ(table.size(), 256u * 20u);
  EXPECT_EQ(table.substr(0, 40), "  0    0    0    0\r\n  1    3    3    3\r\n");
  EXPECT_EQ(table.substr(13 * 20, 20), " 13   50   50   50\r\n");
  EXPECT_EQ(table.substr(128 * 20, 20), "128  501  501  501\r\n");
  // Without a length, substr runs to the end of the table, so this also shows that nothing follows
  // row 255.
  EXPECT_EQ(table.substr(253 * 20),
            "253  992  992  992\r\n254 1000 1000 1000\r\n255 1000 1000 1000\r\n");
}

// There is no PARK.DGT at the start, so the DXF is next in line and wins over the SHP that lies
// beside it.
TEST(BoundaryChoice, BareNameTakesTheFirstOfDgtDxfShp) {
  KelpanTree tree;
  tree.put("PARK.DXF", "dxf");
  tree.put("PARK.SHP", "shp");
  // Host run 1 leaves this file, standing in for the converted boundary. The program can then read
  // an extent from it and go on.
  tree.plan(1, "PARK.DGT", kOutsideBoundary);
  tree.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(tree.recorded_script(1),
            test::crlf({"Command: imp", "VORN7 file type: 2", "Import file type: 3",
                        "DXF file: PARK.DXF", "DGT file: PARK.DGT", "Command: q"}));
  // The DGT the conversion made is removed after its extent is read.
  EXPECT_FALSE(test::file_exists(tree.work("PARK.DGT")));
}

struct OutputNameCase {
  const char* argument;
  const char* file;
};

// The typed name is put in upper case and given .VRN unless it already ends that way. MYVRN passes
// as it is, without a dot, while the four-letter XVRN still gets the extension. A different
// extension is kept as part of the name, so a.b becomes A.B.VRN.
TEST(OutputName, ProbeCreatesTheOutputUnderItsFinalName) {
  const OutputNameCase cases[] = {{"out", "OUT.VRN"},
                                  {"OUT.VRN", "OUT.VRN"},
                                  {"MYVRN", "MYVRN"},
                                  {"XVRN", "XVRN.VRN"},
                                  {"a.b", "A.B.VRN"}};
  for (const OutputNameCase& c : cases) {
    // A new tree for each name, since an output left by an earlier case would upset the file count
    // below.
    KelpanTree tree;
    tree.put("PARK.DGT", kOutsideBoundary);
    tree.run({"PARK", c.argument, "data", "2", "83", "E", "N"});
    EXPECT_TRUE(test::file_exists(tree.work(c.file))) << c.argument;
    // The two files are PARK.DGT and the probed output. A third would mean that the probe also
    // left something under another name.
    EXPECT_EQ(test::list_dir(tree.work()).size(), 2u) << c.argument;
  }
}

// The run stops at the quad scan, so the probe is the only step that could have changed the old
// result.
TEST(OutputName, ExistingOutputIsNotTruncatedByTheProbe) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  tree.put("OUT.VRN", "previous result");
  tree.run({"PARK", "OUT", "data", "2", "83", "E", "N"});
  EXPECT_EQ(test::read_file(tree.work("OUT.VRN")), "previous result");
}

TEST(OutputName, UncreatableOutputIsFatal) {
  KelpanTree tree;
  tree.put("PARK.DGT", kOutsideBoundary);
  const auto result = tree.run({"PARK", "nodir\\out", "data", "2", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 1);
  // The colour lines come first and the quad scan line is missing, which places the probe between
  // the two.
  EXPECT_EQ(result.out, kColorLines +
                            "\nYou do not have access to write the file: NODIR\\OUT.VRN\n"
                            "It must be a legal DOS 8.3 filename\n\nPress ENTER to continue...");
}

// Width and height are in metres, while buffer is the text of the ninth argument. The description
// is only printed on failure, so it may contain spaces.
struct SizeCase {
  const char* what;
  double width;
  double height;
  std::string buffer;
  std::string out;
};

// With 2 m cells the limit is 32,100 * 2 = 64,200 m, and that value itself still passes. A buffer
// of 1 adds a metre on both sides, so 64,200 becomes 64,202 and is refused.
TEST(SizeCheck, WidthAndHeightLimitsInCells) {
  const SizeCase cases[] = {
      {"width exactly 32,100 cells", 64200, 1000, "0", kNoQuads},
      {"width 2 m wider", 64202, 1000, "0",
       "\nAborting, Maximum image width is 32,100 cells 64202 meters is too big.\n\nPress ENTER to "
       "continue..."},
      {"height exactly 32,100 cells", 1000, 64200, "0", kNoQuads},
      {"height 2 m taller", 1000, 64202, "0",
       "\nAborting, Maximun image height is 32,100 cells 64202 meters is too big.\n\nPress ENTER "
       "to continue..."},
      // The buffer widens the extent before the check.
      {"width with buffer", 64200, 1000, "1",
       "\nAborting, Maximum image width is 32,100 cells 64202 meters is too big.\n\nPress ENTER to "
       "continue..."},
      {"both too big: width first", 70000, 70000, "0",
       "\nAborting, Maximum image width is 32,100 cells 70000 meters is too big.\n\nPress ENTER to "
       "continue..."},
  };
  for (const SizeCase& c : cases) {
    KelpanTree tree;
    tree.put("PARK.DGT", test::dgt_text(5000000.0, 100.0, 5000000.0 + c.width, 100.0 + c.height));
    // With a table already in place the colour lines are not printed, and the expected texts can
    // start at the size check.
    test::write_file(tree.host("color/bw256.clr"), "x");
    const auto result = tree.run({"PARK", "OUT", "data", "2", "83", "E", "N", "Y", c.buffer});
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.exit_code, 1) << c.what;
  }
}

// The area is 1,000 km by 900 km, which at 100 m is 10,000 by 9,000 cells and passes the size
// check. With 2 m cells it would be 500,000 cells wide and stop there. The message gives the full
// count of 3,024, so counting must go on after the list of 1,745 is full.
TEST(QuadScan, MoreQuadsThanTheListHoldsIsFatal) {
  KelpanTree tree;
  // The whole state at 100 m cells: all 3,024 quads meet it.
  tree.put("PARK.DGT", test::dgt_text(0.0, 4700000.0, 1000000.0, 5600000.0));
  test::write_file(tree.host("color/bw256.clr"), "x");
  const auto result = tree.run({"PARK", "OUT", "data", "100", "83", "E", "N"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out,
            "Checking to see which Quads intersect, be patient...\n"
            "\n"
            "Aborting, 3024 Quads intersect, the most that can be used is 1,745\n"
            "\n"
            "Press ENTER to continue...");
}

}  // namespace
}  // namespace vorn::kelpan
