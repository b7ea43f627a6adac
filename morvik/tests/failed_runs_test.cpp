// Requests that end early: the fatal stops of the scan, the size limit and
// the header-reading stages, the run-time error of a missing sheet boundary,
// and what each leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvik/tests/run_fixture.hpp"

namespace vorn::morvik::test_run {
namespace {

const std::string kPressEnter = "\nPress ENTER to continue...\n";
const std::string kChecking = "Checking all Quads to see which ones intersect, be patient...\n";

// A label record as the relabelling copy appends it: the 8 bytes after the
// label are zero.
std::string appended_label(int32_t label) {
  std::string bytes(14, '\0');
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((label >> (8 * i)) & 0xff);
  return bytes;
}

const std::string kHeader = dgt_header(489977.9, 4871656.6, 500000.0, 4885547.7);

std::string tail(const std::string& text, size_t size) {
  return text.size() < size ? text : text.substr(text.size() - size);
}

// Two sheets, O44095A8 and the zone 14 o44096a1, under a DGT boundary.
void two_sheet_request(MorvikRequest& r) {
  r.sheets({"O44095A8.TIF", "o44096a1.tif", "O44095A7.TIF"});
  r.write_work("TWO.DGT", dgt_header(255000, 4880000, 265000, 4886000));
}

TEST_F(MorvikRun, MissingSheetBoundaryEndsWithTheRuntimeError) {
  two_sheet_request(*this);
  // Sheet 1's boundary: a line, its label 9 and an empty label 0; sheet 2's
  // boundary is not left by the host.
  plan(1, "dgt$1.dgt", kHeader + dgt_record(0, 5) + dgt_record(9, 0) + dgt_record(0, 0));
  auto result = run({"two", "two", "E", "27", "E", "N", "0"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("Runtime error 2"), std::string::npos) << result.err;
  EXPECT_EQ(host_runs(), 1);
  expect_goldens("missing_sheet_boundary", result);
  test::expect_golden("morvik/tests/golden/missing_sheet_boundary/pnt1.pnt",
                      work_file("pnt$1.pnt"));
  test::expect_golden("morvik/tests/golden/missing_sheet_boundary/pnt2.pnt",
                      work_file("pnt$2.pnt"));
  // Label 9 becomes 1, the empty label is left out, nothing is appended.
  EXPECT_EQ(work_file("dgt$$1.dgt"), kHeader + dgt_record(0, 5) + dgt_record(1, 0));
  EXPECT_FALSE(in_work("dgt$$2.dgt"));
  EXPECT_EQ(work_file("vorn.vrc"), recorded(1));
}

// A NAD83 drawing for a NAD27 result would be clipped some 200 m off: it is
// refused before the host converts it.
TEST_F(MorvikRun, DxfWhosePrjNamesAnotherDatumIsRefused) {
  sheets({"O44095A8.TIF"});
  write_work("AREA.DXF", "dxf");
  write_work("Area.prj",
             "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\","
             "6378137,298.257222101]]]");
  auto result = run({"AREA.DXF", "OUT", "E", "27", "E", "Y", "0"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(host_runs(), 0);
  expect_goldens("dxf_on_other_datum", result);
  EXPECT_EQ(work_listing(), (std::vector<std::string>{"AREA.DXF", "Area.prj"}));
}

struct StageStop {
  const char* what;
  std::vector<std::string> args;
  int runs;         // host runs made
  std::string end;  // the console's last lines
};

// The host leaves no output raster, so the stages that read its header stop
// the run; a TIFF export reads no header, and the run stops when the host
// has made no TIFF.
TEST(MorvikStageStop, HeaderStagesWithoutTheOutputRaster) {
  const std::string colour = "Creating directory=C:\\VORN7\\color\n";
  const std::vector<StageStop> cases = {
      {"erdas export",
       {"two", "two", "E", "27", "G", "N", "0"},
       2,
       colour + "\nFatal Error in dealing with odd numbber of columns\n" + kPressEnter},
      {"datum 83",
       {"two", "two", "E", "83", "E", "N", "0"},
       2,
       colour + "\nChanging Datum of image to NAD83...\n\nFatal Error in DATUM83\n" + kPressEnter},
      {"tiff export",
       {"two", "two", "E", "27", "T", "N", "0"},
       3,
       "\nThe host vorn.exe failed running vorn.vrc: TWO.TIF was not made\n" + kPressEnter},
  };
  for (const StageStop& c : cases) {
    SCOPED_TRACE(c.what);
    MorvikRequest r;
    two_sheet_request(r);
    r.write_work("tmp$zone.vrn", "stale");  // only the first clean-up can remove it
    // Sheet 1 has no label: the copy appends label 1 and label 0.
    r.plan(1, "dgt$1.dgt", kHeader + dgt_record(0, 5));
    r.plan(1, "dgt$2.dgt", kHeader + dgt_record(4, 0) + dgt_record(0, 3));
    auto result = r.run(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(r.host_runs(), c.runs);
    EXPECT_EQ(tail(result.out, c.end.size()), c.end);
    EXPECT_FALSE(r.in_work("tmp$zone.vrn"));
    // A stopped run leaves its temporary files for the next run's clean-up.
    EXPECT_EQ(r.work_file("dgt$$1.dgt"),
              kHeader + dgt_record(0, 5) + appended_label(1) + appended_label(0));
    EXPECT_EQ(r.work_file("dgt$$2.dgt"), kHeader + dgt_record(1, 0) + dgt_record(0, 3));
    EXPECT_TRUE(r.in_work("pnt$1.pnt"));
    EXPECT_TRUE(r.in_work("pnt$2.pnt"));
  }
}

TEST(MorvikStageStop, ShiftWithoutTheOutputRaster) {
  MorvikRequest r;
  r.sheets({"O44093A1.TIF"});
  r.write_work("LOW.DGT", dgt_header(492000, 174000, 498000, 180000));
  r.plan(1, "dgt$1.dgt", kHeader);
  auto result = r.run({"low", "low", "E", "27", "E", "N", "0"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string end = "\nShifting of image...\n\nFatal Error in DATUM83\n" + kPressEnter;
  EXPECT_EQ(tail(result.out, end.size()), end);
}

struct EarlyStop {
  const char* what;
  std::vector<std::string> sheets;
  std::string boundary;  // LIMIT.DGT
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string console;
};

TEST(MorvikEarlyStop, ScanAndSizeFailures) {
  const std::vector<std::string> args = {"limit", "out", "E", "27", "E", "N", "0"};
  const std::string inside = dgt_header(492000, 4874000, 498000, 4880000);
  const std::string no_quads = "\nNo DRG Quads intesect with limit\n" + kPressEnter;
  const std::vector<EarlyStop> cases = {
      {"latitude not a number",
       {"O44093A1.TIF", "OXX093A1.TIF", "P44093A1.TIF"},
       inside,
       args,
       {},
       kChecking +
           "Determining quardinates for: O44093A1.TIF\nO44093A1.TIF\n"
           "Determining quardinates for: OXX093A1.TIF\n"
           "\nFatal Error #4 in get_coords for: OXX093A1.TIF\n" +
           kPressEnter},
      {"longitude not a number (far from the area)",
       {"P44X93A1.TIF"},
       inside,
       args,
       {},
       kChecking +
           "Determining quardinates for: P44X93A1.TIF\n"
           "\nFatal Error #5 in get_coords for: P44X93A1.TIF\n" +
           kPressEnter},
      {"no sheet intersects",
       {"O45093A1.TIF"},
       inside,
       args,
       {},
       kChecking + "Determining quardinates for: O45093A1.TIF\n" + no_quads},
      {"drive not mapped",
       {"O44093A1.TIF"},
       inside,
       {"limit", "out", "Q:", "27", "E", "N", "0"},
       {{"VORN_DRIVE_Q", ""}},
       kChecking + no_quads},
      {"no DATA directory",
       {"O44093A1.TIF"},
       inside,
       {"limit", "out", "W", "27", "E", "N", "0"},
       {{"VORN_DRIVE_W", "/proc"}},
       kChecking + no_quads},
      {"one metre too wide",
       {"O44093A1.TIF"},
       dgt_header(450000, 4874000, 528271, 4880000),
       args,
       {},
       "\nAborting, Maximum image width is 78270 meters 78271 meters is too big.\n" + kPressEnter},
      {"one metre too high",
       {"O44093A1.TIF"},
       dgt_header(492000, 4850000, 498000, 4928271),
       args,
       {},
       "\nAborting, Maximun image height is 78270 meters 78271 meters is too big.\n" + kPressEnter},
      {"exactly the limit, then a buffer beyond it",
       {"O42093A1.TIF"},
       dgt_header(450000, 4850000, 528270, 4928270),
       {"limit", "out", "E", "27", "E", "N", "100"},
       {},
       kChecking + "Determining quardinates for: O42093A1.TIF\n" + no_quads},
  };
  for (const EarlyStop& c : cases) {
    SCOPED_TRACE(c.what);
    MorvikRequest r;
    r.sheets(c.sheets);
    r.write_work("LIMIT.DGT", c.boundary);
    auto result = r.run(c.args, c.env);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.console);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(r.host_runs(), 0);
    EXPECT_EQ(r.work_listing(), (std::vector<std::string>{"LIMIT.DGT"}));
  }
}

// quad_table holds 201 sheets; the 202nd intersecting one stops the run with
// a message instead of a write past the table.
TEST_F(MorvikRun, TwoHundredSecondSheetIsRefused) {
  std::vector<std::string> names;
  for (int i = 0; i < 202; ++i) {
    std::string n = std::to_string(1000 + i).substr(1);
    names.push_back("O44093A1" + n + ".TIF");  // only characters 2 to 8 are decoded
  }
  sheets(names);
  write_work("PARK.DGT", dgt_header(492000, 4874000, 498000, 4880000));
  auto result = run({"park", "out", "E", "27", "E", "N", "0"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(host_runs(), 0);
  const std::string end =
      "O44093A1200.TIF\nDetermining quardinates for: O44093A1201.TIF\n"
      "\nToo many DRG Quads intersect, the limit is 201 quads: O44093A1201.TIF\n" +
      kPressEnter;
  EXPECT_EQ(tail(result.out, end.size()), end);
  size_t kept = 0;
  for (size_t p = result.out.find("\nO44093A1"); p != std::string::npos;
       p = result.out.find("\nO44093A1", p + 1))
    ++kept;
  EXPECT_EQ(kept, 201u);
}

struct CommandStop {
  const char* what;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string console;
};

TEST(MorvikCommandStop, HostCheckAndUsageAsAProcess) {
  const std::string usage =
      "\nUSAGE: MORVIK <in file> <out file> <CD Drive> <Datum (27 or 83)>\n"
      "<Output Type: Vorn/Gis-erdas/Tiff)) <Clip Y/N> <buffer in meters)\n"
      "EXAMPLE: MORVIK PARK PARKDRG E 27 T Y 10\n";
  const std::vector<CommandStop> cases = {
      {"no host, and a wrong command line",
       {"PARK", "OUT", "E", "28"},
       {{"CGIPATH", "C:\\NOHOST\\DEVICES"}},
       "\nFATAL ERROR ****   Could not find vorn.exe   ***\n"
       "This program uses the system environment variable CGIPATH\n"
       "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n" +
           kPressEnter},
      {"three complaints",
       {"PARK", "OUT", "E", "28", "E", "X", "-5"},
       {},
       "\nInvalid DATUM (27 or 83): 28\n\nInvalid Clip Option (Y or N): X\n"
       "\nInvalid buffer size -5\n" +
           usage},
      {"too few", {"PARK", "OUT", "E", "27", "E", "N"}, {}, usage},
  };
  for (const CommandStop& c : cases) {
    SCOPED_TRACE(c.what);
    MorvikRequest r;
    r.write_work("PARK.DGT", kHeader);
    auto result = r.run(c.args, c.env);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.console);
    EXPECT_EQ(r.host_runs(), 0);
  }
}

}  // namespace
}  // namespace vorn::morvik::test_run
