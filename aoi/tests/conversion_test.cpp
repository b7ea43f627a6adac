/*
 * Checks how a DXF or shape boundary becomes a DGT by way of the script host, using a recording
 * host that logs its script and arguments and leaves the DGT planned by the test. Each test puts a
 * boundary name and options into the fixture's RunState, calls a conversion or load function, then
 * compares the state, the console text and the files in the fixture's directory. The host has to
 * be installed before that call, because the conversion runs it at once. No test here writes a DXF
 * or shape file: the conversion goes through without one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aoi/boundary.hpp"
#include "aoi/tests/dgt_builder.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "tashen/tashen_profile.hpp"
#include "testsupport/recording_host.hpp"

namespace vorn {
namespace {

using test::crlf;
using test::DgtBuilder;
using test::ScriptFixture;

// The recording host in host/, leaving `dgt_file` with `bytes` on its first run.
void install_host(ScriptFixture& f, const std::string& dgt_file, const std::string& bytes) {
  test::make_dirs(f.dir / "host/plan/run-1");
  test::install_recording_host(f.dir / "host");
  // With an empty `dgt_file` nothing is planned, so the host runs but makes no DGT.
  if (!dgt_file.empty()) test::plan_host_file(f.dir / "host", 1, dgt_file, bytes);
  f.state.host_dir = std::string_view("host\\");
}

// The box has fractions on three sides so that the outward rounding shows in the extent. Record 3
// has 8 entries and is a line, record 9 has none and is the one label a boundary may have.
const std::string kMadeDgt =
    DgtBuilder(500000.2, 5000000.7, 510000.5, 5010000.0).record(3, 8).record(9, 0).str();

// One conversion and what must be left of its DGT: the file on disk, its bytes in the state, or
// neither.
struct ConversionCase {
  const ToolProfile& tool;
  BoundaryKind kind;
  bool clip;
  bool dgt_stays;
  bool bytes_kept;
};

// The table fixes which tool keeps what. A kelpan DXF conversion removes the DGT afterwards and
// keeps its bytes in memory only when a clip was requested; the other rows leave the file on disk
// and no bytes in the state.
TEST(ConvertBoundary, ScriptHostRunAndTheDgtLeftBehind) {
  const std::vector<ConversionCase> cases = {
      {kelpan::profile, BoundaryKind::dxf, false, false, false},
      {kelpan::profile, BoundaryKind::dxf, true, false, true},
      {morvik::profile, BoundaryKind::dxf, true, true, false},
      {tashen::profile, BoundaryKind::dxf, false, true, false},
      {kelpan::profile, BoundaryKind::shape, true, true, false},
      {morvik::profile, BoundaryKind::shape, false, true, false},
      {tashen::profile, BoundaryKind::shape, true, true, false},
  };
  for (const ConversionCase& c : cases) {
    ScriptFixture f(c.tool);
    install_host(f, "BOUNDARY.DGT", kMadeDgt);
    // An old DGT of the same name must be gone before the host runs.
    test::write_file(f.dir / "BOUNDARY.DGT", "old");
    test::write_file(f.dir / "host/plan/delete-1.txt", "");
    f.state.clip_requested = c.clip;
    std::vector<std::string> expected;
    // The two kinds differ in the state field that holds the name, in the import file type (3 for
    // DXF, 6 for shape) and in the prompt for the file; the other script lines are the same.
    if (c.kind == BoundaryKind::dxf) {
      f.state.dxf_name = std::string_view("BOUNDARY.DXF");
      convert_dxf_boundary(f.state);
      expected = {"Command: imp",           "VORN7 file type: 2",     "Import file type: 3",
                  "DXF file: BOUNDARY.DXF", "DGT file: BOUNDARY.DGT", "Command: q"};
    } else {
      f.state.shp_name = std::string_view("BOUNDARY.SHP");
      convert_shape_boundary(f.state);
      expected = {"Command: imp",           "VORN7 file type: 2",
                  "Import file type: 6",    "SHAPE file: BOUNDARY.SHP",
                  "DGT file: BOUNDARY.DGT", "Command: q"};
    }
    // The conversion names the DGT itself, from the boundary's base name with the extension
    // replaced.
    EXPECT_EQ(f.state.dgt_name, "BOUNDARY.DGT");
    EXPECT_EQ(test::recorded_script(f.dir / "host", 1), crlf(expected));
    EXPECT_EQ(test::recorded_arguments(f.dir / "host", 1), "vorn.vrc\n");
    // The script file stays on disk after the run, with CRLF line ends, and is the same text the
    // host received.
    EXPECT_EQ(test::read_file(f.dir / "vorn.vrc"), crlf(expected));
    // The conversion reads the extent too, rounding outward: west 500000.2 goes down to 500000,
    // south 5000000.7 down to 5000000, east 510000.5 up to 510001, and north is whole already.
    EXPECT_EQ(f.state.aoi_extent.x_min, 500000);
    EXPECT_EQ(f.state.aoi_extent.y_min, 5000000);
    EXPECT_EQ(f.state.aoi_extent.x_max, 510001);
    EXPECT_EQ(f.state.aoi_extent.y_max, 5010000);
    EXPECT_EQ(test::file_exists(f.dir / "BOUNDARY.DGT"), c.dgt_stays);
    if (c.dgt_stays) {
      EXPECT_EQ(test::read_file(f.dir / "BOUNDARY.DGT"), kMadeDgt);
    }
    EXPECT_EQ(f.state.boundary_dgt_bytes.has_value(), c.bytes_kept);
    if (c.bytes_kept) {
      EXPECT_EQ(*f.state.boundary_dgt_bytes, kMadeDgt);
    }
  }
}

// The old PARK.DGT has to be deleted before the run. If it stayed, the missing result would go
// unnoticed and the old file would be read as the new boundary.
TEST(ConvertBoundary, HostThatMakesNoDgtIsFileNotFound) {
  for (const ToolProfile* tool : {&kelpan::profile, &morvik::profile}) {
    ScriptFixture f(*tool);
    install_host(f, "", "");
    test::write_file(f.dir / "PARK.DGT", "old");
    f.state.dxf_name = std::string_view("PARK.DXF");
    try {
      convert_dxf_boundary(f.state);
      // FAIL() returns from the whole test, so the second tool is not tried once the first one
      // raises nothing.
      FAIL() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), kFileNotFound);
    }
    EXPECT_FALSE(test::file_exists(f.dir / "PARK.DGT"));
  }
}

// The datum sits inside the GEOGCS of a projected system here, while the other texts start at the
// GEOGCS.
const std::string kNad27 =
    "PROJCS[\"NAD_1927_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_"
    "American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]]]]";
const std::string kNad83 =
    "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,"
    "298.257222101]]]";
const std::string kWgs84 = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\"]]]";
// A datum that is neither NAD27 nor NAD83, for the case that must pass on to the host.
const std::string kEd50 = "GEOGCS[\"ED50\",DATUM[\"European_Datum_1950\"]]";

// A .prj beside the boundary that names another datum than the result's is
// refused before anything is deleted or run; any other goes on to the host.
TEST(ConvertBoundary, PrjOnAnotherDatumThanTheResultIsRefused) {
  const struct {
    const char* what;
    BoundaryKind kind;
    const char* boundary;  // as on the command line
    const char* prj;       // the .prj's name on disk, "" for none
    std::string wkt;
    // With 0 the run names no datum, so there is nothing to compare the .prj with and the
    // conversion runs.
    int16_t result_datum;
    const char* refusal;  // "" when the conversion runs
  } cases[] = {
      {"NAD27 shapefile, NAD83 result", BoundaryKind::shape, "AREA.SHP", "AREA.PRJ", kNad27, 83,
       "The boundary file AREA.SHP is on NAD27 (AREA.PRJ), the result on NAD83: reproject the "
       "boundary first"},
      {"NAD83 drawing, NAD27 result, .prj in lower case", BoundaryKind::dxf, "AREA.DXF", "area.prj",
       kNad83, 27,
       "The boundary file AREA.DXF is on NAD83 (AREA.PRJ), the result on NAD27: reproject the "
       "boundary first"},
      {"WGS 84 counts as NAD83", BoundaryKind::shape, "AREA.SHP", "Area.Prj", kWgs84, 27,
       "The boundary file AREA.SHP is on NAD83 (AREA.PRJ), the result on NAD27: reproject the "
       "boundary first"},
      {"in a directory", BoundaryKind::shape, "SUB\\AREA.SHP", "sub/AREA.PRJ", kNad27, 83,
       "The boundary file SUB\\AREA.SHP is on NAD27 (AREA.PRJ), the result on NAD83: reproject "
       "the boundary first"},
      {"NAD27 on NAD27", BoundaryKind::shape, "AREA.SHP", "AREA.PRJ", kNad27, 27, ""},
      {"WGS 84 on NAD83", BoundaryKind::dxf, "AREA.DXF", "AREA.PRJ", kWgs84, 83, ""},
      {"another datum: the engine decides", BoundaryKind::shape, "AREA.SHP", "AREA.PRJ", kEd50, 83,
       ""},
      {"unreadable text", BoundaryKind::shape, "AREA.SHP", "AREA.PRJ", "\x01\xff", 83, ""},
      {"no .prj", BoundaryKind::dxf, "AREA.DXF", "", "", 83, ""},
      {"a .prj of another base name", BoundaryKind::shape, "AREA.SHP", "AREA2.PRJ", kNad27, 83, ""},
      {"the run names no datum", BoundaryKind::shape, "AREA.SHP", "AREA.PRJ", kNad27, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptFixture f(kelpan::profile);
    // A boundary given with a backslash lies in `sub/` on disk, and its DGT is expected beside it:
    // SUB\AREA.SHP gives sub/AREA.DGT.
    const std::string dir = std::string(c.boundary).find('\\') == std::string::npos ? "" : "sub/";
    install_host(f, dir + "AREA.DGT", kMadeDgt);
    test::make_dirs(f.dir / "sub");
    // This old DGT shows whether anything was deleted: a refused boundary must leave it as it was.
    test::write_file(f.dir / (dir + "AREA.DGT"), "old");
    if (*c.prj) test::write_file(f.dir / c.prj, c.wkt);
    f.state.result_datum = c.result_datum;
    f.state.boundary_kind = c.kind;
    (c.kind == BoundaryKind::dxf ? f.state.dxf_name : f.state.shp_name) =
        std::string_view(c.boundary);
    // An accepted boundary gives exactly one host run and no console text, so a .prj that cannot
    // be judged is passed over without a warning.
    if (*c.refusal == '\0') {
      read_boundary(f.state);
      EXPECT_EQ(test::recorded_host_runs(f.dir / "host"), 1);
      EXPECT_EQ(f.out(), "");
      continue;
    }
    EXPECT_THROW(read_boundary(f.state), FatalStop);
    // The message follows an empty line and gives the .prj name in upper case without its
    // directory, even where the file on disk is `area.prj`.
    EXPECT_EQ(f.out(), std::string("\n") + c.refusal + "\n");
    EXPECT_EQ(test::recorded_host_runs(f.dir / "host"), 0);
    EXPECT_FALSE(test::file_exists(f.dir / "vorn.vrc"));
    EXPECT_EQ(test::read_file(f.dir / (dir + "AREA.DGT")), "old");
  }
}

// The buffer is added to the rounded extent, not to the raw box: 500000.2 becomes 500000 and then
// 499990, and 5010000 becomes 5010010.
TEST(LoadBoundary, ShapeIsConvertedThenGrown) {
  ScriptFixture f(tashen::profile);
  install_host(f, "AREA.DGT", kMadeDgt);
  f.state.boundary_kind = BoundaryKind::shape;
  f.state.shp_name = std::string_view("AREA.SHP");
  f.state.buffer_on = true;
  f.state.buffer_width = 10;
  load_boundary(f.state);
  EXPECT_EQ(f.state.aoi_extent.x_min, 499990);
  EXPECT_EQ(f.state.aoi_extent.y_max, 5010010);
  EXPECT_TRUE(file_readable("AREA.DGT"));
}

}  // namespace
}  // namespace vorn
