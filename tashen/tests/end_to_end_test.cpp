// Runs of the built tashen program in a scratch tree with the recording host:
// scripts and console compared with golden files, and the clean-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "hostblocks/export.hpp"
#include "testsupport/recording_host.hpp"
#include "testsupport/support.hpp"

namespace vorn::tashen {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

enum class Kind { dgt, dxf, shape };

struct Extent {
  double west, south, east, north;
};

// A boundary DGT: the 128-byte header with the box, one line record and one
// label record.
std::string dgt_bytes(const Extent& e) {
  std::string bytes(128, '\0');
  const double box[] = {e.west, e.south, e.east, e.north};
  std::memcpy(bytes.data(), box, sizeof box);
  auto record = [&bytes](int32_t label, int16_t n) {
    char head[14] = {};
    std::memcpy(head, &label, 4);
    std::memcpy(head + 12, &n, 2);
    bytes.append(head, sizeof head);
    bytes.append(static_cast<size_t>(n) * 4, '\x01');
  };
  record(0, 4);
  record(7, 0);
  return bytes;
}

// Fixed temporary names a host run could leave; the clean-up removes all
// of them but tmp$zone.vrn, which TASHEN never makes.
const std::vector<std::string> kHostLeftovers = {"basefile.vrn", "tmp$rast.vrn", "tmp$clip.vrn",
                                                 "tmp$wind.vrn", "tmp$$win.vrn", "tmp$fill.vrn",
                                                 "tmp$buff.vrn", "tmp$dgt.pnt",  "tmp$zone.vrn"};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    reset();
    env_ = {{"CGIPATH", "H:\\DEVICES"},        {"VORN_DRIVE_H", root_ / "host"},
            {"VORN_DRIVE_F", root_ / "first"}, {"VORN_DRIVE_E", root_ / "cd"},
            {"DRGFIRST", "F:\\DRG"},           {"DRGSRC", "E:"}};
  }

  // A fresh tree: the current directory, the host and the two sheet roots.
  void reset() {
    fs::remove_all(root_.path());
    for (const char* d : {"work", "host", "first/DRG", "cd"}) test::make_dirs(root_ / d);
    test::install_recording_host(host());
  }

  std::string work(const std::string& name) const { return root_ / ("work/" + name); }

  // Sheet files in the state scheme under two roots, the case on disk varied
  // from sheet to sheet (one directory per scale and root, as on a CD).
  void place_sheets(const std::string& scale, char digit, const std::vector<std::string>& first,
                    const std::vector<std::string>& second) {
    int style = 0;
    auto place = [&](const std::string& root, const std::string& number) {
      std::string sheet = style % 2 == 0 ? "q" + number : "Q" + number;
      std::string file = style % 3 == 0 ? std::string("DRGNCIM") + digit + ".TIF"
                                        : std::string("drgncim") + digit + ".tif";
      test::write_file(root + "/" + sheet + "/" + file, "");
      ++style;
    };
    for (const std::string& n : first) place(root_ / ("first/DRG/Q" + scale), n);
    for (const std::string& n : second) place(root_ / ("cd/q" + scale), n);
  }

  // The boundary AREA of `kind`; a DXF or SHAPE file is turned into AREA.DGT
  // by the first host run.
  void make_boundary(Kind kind, const Extent& extent) {
    std::string dgt = dgt_bytes(extent);
    if (kind == Kind::dgt) {
      test::write_file(work("AREA.DGT"), dgt);
      return;
    }
    test::write_file(work(kind == Kind::dxf ? "AREA.DXF" : "AREA.SHP"), "boundary");
    test::plan_host_file(host(), 1, "AREA.DGT", dgt);
  }

  // Files the main host run leaves: the sheets' temporaries, the fixed
  // temporaries, the output raster and the TIFF.
  void plan_leftovers(int run, int sheets, const std::string& output, const std::string& tif) {
    for (int i = 1; i <= sheets; ++i) {
      std::string n = std::to_string(i);
      for (const std::string& name :
           {"t$" + n + ".vrn", "tmp$dgt" + n, "dgt$" + n + ".dgt", "dgt$$" + n + ".dgt",
            "pnt$" + n + ".dgt", "pnt$" + n + ".pnt", "cnt$" + n + ".cnt", "t$" + n + ".clr"})
        test::plan_host_file(host(), run, name, "x");
    }
    for (const std::string& name : kHostLeftovers) test::plan_host_file(host(), run, name, "x");
    test::plan_host_file(host(), run, output, "raster");
    test::plan_host_file(host(), run, tif, "tiff");
  }

  // Runs tashen in the work directory with the standard environment changed
  // by `changes`; Enter is waiting on its input.
  test::ProcessResult run(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> env = env_;
    for (const auto& [k, v] : changes) env[k] = v;
    std::vector<std::string> argv = {test::built_program("tashen/tashen")};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_process(argv, root_ / "work", env, "\n");
  }

  std::string host() const { return root_ / "host"; }

  int host_runs() const { return test::recorded_host_runs(host()); }

  std::string recorded_script(int run) const { return test::recorded_script(host(), run); }

  TempDir root_;
  std::map<std::string, std::string> env_;
};

struct RunCase {
  const char* name;  // golden files <name>/console.txt and <name>/run-N.vrc
  std::vector<std::string> args;
  int sheets;          // kept sheets
  const char* output;  // output raster and TIFF
  const char* tif;
  Kind kind;
  Extent extent;
  const char* scale;
  char digit;
  std::vector<std::string> in_first, in_second;
  bool color_table_exists;
  std::map<std::string, std::string> env;  // changes to the standard environment
};

const RunCase kRunCases[] = {
    // Area inside sheet 0105; its file only under DRGFIRST; the colour
    // directory is made.
    {"one_sheet_024k",
     {"AREA", "OUT", "N", "0"},
     1,
     "OUT.VRN",
     "OUT.TIF",
     Kind::dgt,
     {231000.0, 5467700.0, 233000.0, 5469700.0},
     "024K",
     '3',
     {"0105"},
     {},
     false,
     {}},
    // The box of sheet 0105 itself: the sheet lies wholly inside and gets no
    // window; its neighbours meet the box but have no files.
    {"sheet_inside_area_024k",
     {"area.dgt", "inside", "n", "0", "#", "#", "24"},
     1,
     "INSIDE.VRN",
     "INSIDE.TIF",
     Kind::dgt,
     {227119.6, 5461573.2, 236881.2, 5475909.2},
     "024K",
     '3',
     {},
     {"0105"},
     true,
     {}},
    // Two sheets, the roots named on the command line over the environment:
    // 0105 only in the second place, 0106 in both.
    {"two_sheets_024k",
     {"AREA", "TWO", "N", "0", "F:\\DRG", "E:"},
     2,
     "TWO.VRN",
     "TWO.TIF",
     Kind::dgt,
     {232000.0, 5468000.0, 241083.0, 5469000.0},
     "024K",
     '3',
     {"0106"},
     {"0105", "0106"},
     true,
     {{"DRGFIRST", "F:\\NONE"}, {"DRGSRC", "F:\\NONE"}}},
    // Twelve sheets meet the area, two have no file: ten are mosaicked in one
    // batch. The host is named by the eighth argument.
    {"ten_sheets_024k",
     {"AREA", "TENVRN", "N", "0", "#", "#", "#", "H:\\DEVICES"},
     10,
     "TENVRN",
     "TENTIF",
     Kind::dgt,
     {457180.0, 5170000.0, 485000.0, 5198374.0},
     "024K",
     '3',
     {"2030", "2031", "2032", "2033", "2131"},
     {"2030", "2131", "2132", "2133", "2230", "2231", "2232"},
     true,
     {{"CGIPATH", "Z:\\NOWHERE\\DEVICES"}}},
    // Eleven of twelve 1:100,000 sheets from a DXF boundary, clipped without
    // a buffer: two mosaic batches, the DGT rasterised for the clip.
    {"eleven_sheets_100k_dxf_clip",
     {"AREA", "ELEVEN", "Y", "0", "#", "#", "100"},
     11,
     "ELEVEN.VRN",
     "ELEVEN.TIF",
     Kind::dxf,
     {310653.0, 5122068.0, 538716.0, 5236099.0},
     "100K",
     '2',
     {"1918", "1926", "1934", "1942", "2318", "2334"},
     {"2342", "2718", "2726", "2734", "2742"},
     true,
     {}},
    // Twenty-five sheets clipped to the DGT boundary with a 100 m buffer:
    // three mosaic batches of 10, 10 and 7.
    {"twenty_five_sheets_024k_dgt_clip_buffer",
     {"AREA", "BIG", "y", "100"},
     25,
     "BIG.VRN",
     "BIG.TIF",
     Kind::dgt,
     {457180.0, 5142662.0, 495193.0, 5198374.0},
     "024K",
     '3',
     {"2030", "2031", "2032", "2033", "2034", "2130", "2131", "2132", "2133", "2134", "2230",
      "2231", "2232"},
     {"2233", "2234", "2330", "2331", "2332", "2333", "2334", "2430", "2431", "2432", "2433",
      "2434"},
     true,
     {}},
    // Sheet 5158 at 1:250,000 from a SHAPE boundary, clipped with a buffer;
    // no first place at all.
    {"one_sheet_250k_shape_clip_buffer",
     {"AREA", "STATE", "Y", "250", "#", "#", "250"},
     1,
     "STATE.VRN",
     "STATE.TIF",
     Kind::shape,
     {657000.0, 4813000.0, 667000.0, 4823000.0},
     "250K",
     '1',
     {},
     {"5158"},
     true,
     {{"DRGFIRST", ""}}},
};

TEST_F(EndToEnd, ScriptsConsoleAndCleanUp) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    reset();

    make_boundary(c.kind, c.extent);
    place_sheets(c.scale, c.digit, c.in_first, c.in_second);
    std::string kept_table = "keep me";
    if (c.color_table_exists) test::write_file(root_ / "host/color/drg.clr", kept_table);
    int main_run = c.kind == Kind::dgt ? 1 : 2;
    plan_leftovers(main_run, c.sheets, c.output, c.tif);

    test::ProcessResult r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    std::string golden = std::string("tashen/tests/golden/") + c.name + "/";
    test::expect_golden(golden + "console.txt", r.out);
    ASSERT_EQ(host_runs(), main_run);
    for (int run = 1; run <= main_run; ++run) {
      test::expect_golden(golden + "run-" + std::to_string(run) + ".vrc", recorded_script(run));
      EXPECT_EQ(test::recorded_arguments(host(), run), "vorn.vrc\n");
    }
    std::string script = recorded_script(main_run);
    EXPECT_EQ(count_of(script, "Import file type: 12\r\n"), static_cast<size_t>(c.sheets));
    EXPECT_EQ(count_of(script, "New VORN file: t$" + std::to_string(c.sheets) + ".vrn\r\n"), 1u);

    // Only the boundary, the script, the TIFF and what TASHEN never removes stay.
    std::set<std::string> expected = {"vorn.vrc", "AREA.DGT", c.tif, "tmp$zone.vrn"};
    if (c.kind == Kind::dxf) expected.insert("AREA.DXF");
    if (c.kind == Kind::shape) expected.insert("AREA.SHP");
    std::vector<std::string> left = test::list_dir(root_ / "work");
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), expected);

    std::string table = test::read_file(root_ / "host/color/drg.clr");
    EXPECT_EQ(table, c.color_table_exists ? kept_table : color_table_text(ColorTable::drg));
  }
}

const char* const kUsage =
    "\nUSAGE: TASHEN <in file> <out file> <Clip Y/N> <buffer in meters)\n"
    "       <DRGFIRST> <DRGSRC> <Scale>\n"
    "EXAMPLE: TASHEN THEPOLY NEWDRG 100 N 0\n"
    "Valid values for SCALE are: 24, 100, and 250 (24 is the default)\n";
const char* const kPressEnter = "\nPress ENTER to continue...";
const char* const kChecking = "Checking to see which DRGs intersect, be patient...\n";

struct StopCase {
  const char* what;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  Kind kind;
  Extent extent;
  std::vector<std::string> in_second;  // 1:100,000 sheets present
  std::string console;
  int host_runs;
};

const StopCase kStopCases[] = {
    {"the usage example is rejected before the host is looked for",
     {"THEPOLY", "NEWDRG", "100", "N", "0"},
     {{"CGIPATH", "Z:\\NOWHERE\\DEVICES"}},
     Kind::dgt,
     {231000, 5467700, 233000, 5469700},
     {},
     std::string("\nInvalid Clip Option (Y or N): 100\n\nInvalid buffer size N\n") + kUsage +
         kPressEnter,
     0},
    {"fewer than four arguments",
     {"AREA", "OUT", "N"},
     {},
     Kind::dgt,
     {231000, 5467700, 233000, 5469700},
     {},
     std::string(kUsage) + kPressEnter,
     0},
    {"bad scale",
     {"AREA", "OUT", "N", "0", "#", "#", "50"},
     {},
     Kind::dgt,
     {231000, 5467700, 233000, 5469700},
     {},
     std::string("\nInvalid SCALE size 50\n") + kUsage + kPressEnter,
     0},
    {"missing boundary",
     {"park", "OUT", "N", "0"},
     {},
     Kind::dgt,
     {231000, 5467700, 233000, 5469700},
     {},
     std::string("\nFile not found PARK.DGT\n") + kPressEnter,
     0},
    {"missing host ends at once",
     {"AREA", "OUT", "N", "0"},
     {{"CGIPATH", "Z:\\NOWHERE\\DEVICES"}},
     Kind::dgt,
     {231000, 5467700, 233000, 5469700},
     {},
     "\nFATAL ERROR ****   Could not find vorn.exe   ***\n"
     "Looked for it at: Z:\\NOWHERE\\vorn.exe\n"
     "This program uses the system environment variable CGIPATH\n"
     "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n"
     "Hint:  the CGIPATH variable must end with \\DEVICES\n",
     0},
    {"missing host named by the eighth argument",
     {"AREA", "OUT", "N", "0", "#", "#", "#", "Z:\\DEVICES"},
     {},
     Kind::dgt,
     {231000, 5467700, 233000, 5469700},
     {},
     "\nFATAL ERROR ****   Could not find vorn.exe   ***\n"
     "Looked for it at: Z:\\vorn.exe\n"
     "This program uses the system environment variable CGIPATH\n"
     "example:    SET CGIPATH=C:\\VORN7\\DEVICES\n"
     "Hint:  the CGIPATH variable must end with \\DEVICES\n",
     0},
    {"too wide at 1:24,000",
     {"AREA", "OUT", "N", "0"},
     {},
     Kind::dgt,
     {400000, 5000000, 480000, 5010000},
     {},
     std::string("\nAborting, VORN7 Limitation, Maximum image width is 49.24 miles.\n") +
         kPressEnter,
     0},
    {"too tall at 1:250,000 after the buffer",
     {"AREA", "OUT", "N", "1", "#", "#", "250"},
     {},
     Kind::dgt,
     {400000, 4500000, 410000, 5325499},
     {},
     std::string("\nAborting, VORN7 Limitation, Maximun image height is  512.96 miles.\n") +
         kPressEnter,
     0},
    {"the DXF is converted before the size is checked",
     {"AREA", "OUT", "N", "0"},
     {},
     Kind::dxf,
     {400000, 5000000, 400500, 5080000},
     {},
     std::string("\nAborting, VORN7 Limitation, Maximun image height is  49.24 miles.\n") +
         kPressEnter,
     1},
    {"area outside the state",
     {"area", "OUT", "N", "0"},
     {},
     Kind::dgt,
     {1000, 1000, 2000, 2000},
     {},
     std::string(kChecking) + "\nNo 024K DRGs intesect with area\n" + kPressEnter,
     0},
    {"no sheet file in either place",
     {"Area.dgt", "OUT", "N", "0", "#", "#", "100"},
     {},
     Kind::dgt,
     {310000, 5236000, 311000, 5237000},
     {"1926"},
     std::string(kChecking) + "1918\nFile Not Found: E:\\q100K\\q1918\\drgncim2.tif\n" +
         "\nNo 100K DRGs intesect with Area.dgt\n" + kPressEnter,
     0},
};

// Results are on NAD83: a NAD27 boundary would be clipped some 200 m off and
// is refused before the host converts it; a NAD83 one goes on.
TEST_F(EndToEnd, ShapeWhosePrjNamesAnotherDatumIsRefused) {
  const Extent area{657000.0, 4813000.0, 667000.0, 4823000.0};
  make_boundary(Kind::shape, area);
  test::write_file(work("AREA.PRJ"),
                   "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\","
                   "SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]]]");
  test::ProcessResult r = run({"AREA", "STATE", "Y", "250", "#", "#", "250"}, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  test::expect_golden("tashen/tests/golden/shape_on_other_datum/console.txt", r.out);
  EXPECT_EQ(host_runs(), 0);
  EXPECT_EQ(test::list_dir(root_ / "work"), (std::vector<std::string>{"AREA.PRJ", "AREA.SHP"}));
}

TEST_F(EndToEnd, StopsBeforeTheImageScript) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.what);
    reset();
    make_boundary(c.kind, c.extent);
    test::write_file(work("THEPOLY.DGT"), dgt_bytes(c.extent));
    place_sheets("100K", '2', {}, c.in_second);
    test::ProcessResult r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(host_runs(), c.host_runs);
    // Nothing of the image work has started: no colour table, no image script.
    EXPECT_FALSE(test::file_exists(root_ / "host/color"));
    EXPECT_EQ(test::file_exists(work("vorn.vrc")), c.host_runs > 0);
  }
}

}  // namespace
}  // namespace vorn::tashen
