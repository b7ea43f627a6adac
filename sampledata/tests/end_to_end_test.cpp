// The three tools run as processes with the real engine on generated data;
// their GeoTIFFs are compared with the landscape the data was drawn from.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "host/tests/boundary_fixtures.hpp"
#include "result_check.hpp"
#include "sample_set.hpp"

namespace vorn::sample::test {
namespace {

namespace fs = std::filesystem;
using vorn::test::built_program;
using vorn::test::file_exists;
using vorn::test::ProcessResult;
using vorn::test::run_process;
using vorn::test::TempDir;

class SampleEndToEnd : public SampleSetSuite<SampleEndToEnd> {
 protected:
  void SetUp() override {
    engine_ = built_program("vorn7/vorn.exe");
    for (const std::string& p : {engine_, built_program("kelpan/kelpan"),
                                 built_program("morvik/morvik"), built_program("tashen/tashen")})
      if (!file_exists(p)) GTEST_SKIP() << p << " is not built";
  }

  // Runs `tool` in a fresh directory holding copies of the boundary files
  // `boundary` (base names under boundary/), drive X: mapped to the data.
  ProcessResult run(const std::string& tool, const std::vector<std::string>& args,
                    const std::vector<std::string>& boundary) {
    for (const std::string& f : boundary) fs::copy_file(set().root() + "/boundary/" + f, work_ / f);
    std::vector<std::string> argv{built_program(tool + "/" + tool)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string devices = fs::path(engine_).parent_path().string() + "/DEVICES";
    ProcessResult r = run_process(argv, work_.path(),
                                  {{"CGIPATH", devices},
                                   {"VORN_DRIVE_X", set().root()},
                                   {"DOQFIRST", ""},
                                   {"DOQSRC", ""},
                                   {"DRGFIRST", ""},
                                   {"DRGSRC", ""}});
    log_ = "exit " + std::to_string(r.exit_code) + "\n--- console\n" + r.out + "\n--- errors\n" +
           r.err;
    return r;
  }

  // The result file, or a skip when the engine lacks a command the run needs.
  std::string result(const std::string& name) {
    std::string path = work_ / name;
    if (file_exists(path)) return path;
    std::istringstream err(log_);
    for (std::string line; std::getline(err, line);)
      if (line.find("unknown command") != std::string::npos) {
        missing_command_ = line;
        return "";
      }
    ADD_FAILURE() << name << " was not made\n" << log_;
    return "";
  }

  void expect_matches(const ResultCheck& r, Expect expect, bool clipped,
                      double false_northing = 0) {
    ASSERT_TRUE(r.error.empty()) << r.error;
    RecordProperty("inside", std::to_string(r.inside_match) + " of " + std::to_string(r.inside));
    RecordProperty("outside",
                   std::to_string(r.outside_nodata) + " of " + std::to_string(r.outside));
    EXPECT_TRUE(r.covers_box) << "the result does not cover the area's box";
    EXPECT_EQ(r.central_meridian, -93.0) << "zone 15";
    EXPECT_EQ(r.false_northing, false_northing);
    EXPECT_FALSE(r.nad27) << "results are on NAD83";
    EXPECT_TRUE(r.has_nodata) << "no nodata value";
    EXPECT_TRUE(r.has_palette) << "no colour table";
    ASSERT_GT(r.inside, 1000u);
    EXPECT_GE(r.match_share(), 0.99)
        << r.inside_match << " of " << r.inside
        << " cells inside hold the landscape; first other: " << r.first_mismatch << "\n"
        << log_;
    EXPECT_EQ(r.inside_nodata, 0u);
    if (expect == Expect::sheet_colour) {
      EXPECT_EQ(r.inside_collar, 0u) << "collar inside the area";
    }
    if (clipped) {
      ASSERT_GT(r.outside, 100u);
      EXPECT_EQ(r.outside_nodata, r.outside) << "cells outside the buffered outline kept";
    }
  }

  std::string engine_;
  TempDir work_;
  std::string log_;
  std::string missing_command_;
};

#define SKIP_IF_ENGINE_LACKS_COMMAND() \
  if (!missing_command_.empty()) GTEST_SKIP() << "engine: " << missing_command_

struct PhotoCase {
  const char* name;
  const char* boundary;
  std::vector<std::string> files;
  const char* cell;
  const char* buffer;
};

void PrintTo(const PhotoCase& c, std::ostream* os) {
  *os << c.boundary << ", cell " << c.cell << ", buffer " << c.buffer;
}

class SampleOrthophotos : public SampleEndToEnd, public ::testing::WithParamInterface<PhotoCase> {};

// Quarter quads in zones 14 and 15, one on NAD27, one whose image lies in
// another place than its header, mosaicked and clipped.
TEST_P(SampleOrthophotos, AcrossTheZoneBoundaryClipped) {
  const PhotoCase& c = GetParam();
  run("kelpan",
      {c.boundary, "DOQ", "X:\\DOQ", c.cell, "83", "T", "Y", "N", c.buffer, "X:\\DOQFIRST",
       "X:\\DOQSRC"},
      c.files);
  std::string tif = result("DOQ.TIF");
  SKIP_IF_ENGINE_LACKS_COMMAND();
  ASSERT_FALSE(tif.empty());
  ResultCheck r = check_result(tif, set().outline, std::stod(c.buffer), Expect::photo_grey);
  EXPECT_NEAR(r.cell, std::stod(c.cell), 1e-9);
  expect_matches(r, Expect::photo_grey, true);
}

INSTANTIATE_TEST_SUITE_P(
    SampleBoundaries, SampleOrthophotos,
    ::testing::Values(
        PhotoCase{"Shape", "AREA.SHP", {"AREA.SHP", "AREA.SHX", "AREA.DBF", "AREA.PRJ"}, "2", "50"},
        PhotoCase{"Dxf", "AREA.DXF", {"AREA.DXF"}, "3", "0"},
        PhotoCase{"Dgt", "AREA.DGT", {"AREA.DGT"}, "1", "20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleEndToEnd, NationalSheetsTrimmedToTheirCellsMovedToNad83AndClipped) {
  run("morvik", {"AREA.DXF", "DRG", "X", "83", "T", "Y", "0"}, {"AREA.DXF"});
  std::string tif = result("DRG.TIF");
  SKIP_IF_ENGINE_LACKS_COMMAND();
  ASSERT_FALSE(tif.empty());
  ResultCheck r = check_result(tif, set().outline, 0, Expect::sheet_colour);
  EXPECT_NEAR(r.cell, 2.4384, 1e-6);
  expect_matches(r, Expect::sheet_colour, true);
}

TEST_F(SampleEndToEnd, NationalSheetsForABoundaryWithShortenedNorthings) {
  run("morvik", {"AREAN.DGT", "DRGN", "X", "83", "T", "Y", "0"}, {"AREAN.DGT"});
  std::string tif = result("DRGN.TIF");
  SKIP_IF_ENGINE_LACKS_COMMAND();
  ASSERT_FALSE(tif.empty());
  // The result keeps the boundary's shortened northings, and says so.
  ResultCheck r = check_result(tif, set().outline, 0, Expect::sheet_colour);
  expect_matches(r, Expect::sheet_colour, true, -northing_shortening);
}

struct StateCase {
  const char* scale;
  const char* output;
  double cell;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << "1:" << c.scale << ",000"; }

class SampleStateSheets : public SampleEndToEnd, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SampleStateSheets, MosaicFromBothPlacesClipped) {
  const StateCase& c = GetParam();
  run("tashen", {"AREA.DGT", c.output, "Y", "0", "X:\\STATE1", "X:\\STATECD", c.scale},
      {"AREA.DGT"});
  std::string tif = result(std::string(c.output) + ".TIF");
  SKIP_IF_ENGINE_LACKS_COMMAND();
  ASSERT_FALSE(tif.empty());
  ResultCheck r = check_result(tif, set().outline, 0, Expect::sheet_colour);
  EXPECT_NEAR(r.cell, c.cell, 1e-6);
  expect_matches(r, Expect::sheet_colour, true);
}

INSTANTIATE_TEST_SUITE_P(SampleScales, SampleStateSheets,
                         ::testing::Values(StateCase{"24", "STATE24", 2.4384},
                                           StateCase{"100", "STATE100", 10.16}),
                         [](const auto& info) { return std::string(info.param.output); });

// With buffer 0 the clip edge lies where the boundary falls on the result's
// own grid: cell for cell as GDAL rasterises the outline there, on the
// orthophotos' half-metre lattices, on the national sheets moved between
// datums or with shortened northings, and at every state scale.
struct EdgeCase {
  const char* name;
  const char* tool;
  std::vector<std::string> args;
  std::vector<std::string> files;  // boundary files
  const char* result;
  double northing_offset;
  // The sample outline moved by this much, written as the boundary when the
  // tool is given MOVED.SHP or MOVED.DXF.
  Xy moved{0, 0};
  bool half_metre_lattice = false;  // the result's cell edges lie on half metres
  // Written instead as MOVED.DXF with about this many vertices (each edge
  // cut into pieces, every other new vertex 0.2 mm aside), as GIS exports
  // of county lines come.
  int dense_vertices = 0;
  // MOVED.DXF holds the outline as a closed polyline and as the hatch it
  // bounds, as drawings often do.
  bool hatched = false;
  // AREA.PRJ written for this EPSG system (ESRI form) rather than copied.
  int prj_epsg = 0;
};

// The outline with about `vertices` vertices.
std::vector<Xy> densified(const std::vector<Xy>& outline, int vertices) {
  std::vector<Xy> out;
  const int per_edge = std::max(1, vertices / static_cast<int>(outline.size()));
  for (size_t i = 0; i < outline.size(); ++i) {
    const Xy a = outline[i];
    const Xy b = outline[(i + 1) % outline.size()];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    for (int k = 0; k < per_edge; ++k) {
      const double t = static_cast<double>(k) / per_edge;
      const double aside = k % 2 == 1 ? 0.0002 / length : 0;
      out.push_back({a.x + t * (b.x - a.x) - aside * (b.y - a.y),
                     a.y + t * (b.y - a.y) + aside * (b.x - a.x)});
    }
  }
  return out;
}

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class SampleClipEdge : public SampleEndToEnd, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(SampleClipEdge, AgreesWithGdalRasterizeOnTheResultGrid) {
  const EdgeCase& c = GetParam();
  std::vector<Xy> outline = set().outline;
  for (Xy& p : outline) p = {p.x + c.moved.x, p.y + c.moved.y};
  if (c.args[0] == "MOVED.DXF" && c.hatched) {
    host::test::Pts ring;
    for (const Xy& p : outline) ring.emplace_back(p.x, p.y);
    host::test::write_dxf(work_ / "MOVED.DXF", {{false, ring}, {true, ring}});
  } else if (c.args[0] == "MOVED.DXF") {
    write_dxf(work_ / "MOVED.DXF",
              c.dense_vertices > 0 ? densified(outline, c.dense_vertices) : outline);
  } else if (c.args[0] == "MOVED.SHP") {
    write_shapefile(work_ / "MOVED.SHP", outline);
  }
  if (c.prj_epsg != 0) {
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromEPSG(c.prj_epsg), OGRERR_NONE);
    srs.morphToESRI();
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    vorn::test::write_file(work_ / "AREA.PRJ", wkt);
    CPLFree(wkt);
  }
  run(c.tool, c.args, c.files);
  std::string tif = result(c.result);
  SKIP_IF_ENGINE_LACKS_COMMAND();
  ASSERT_FALSE(tif.empty());
  if (c.dense_vertices > 0) {
    EXPECT_NE(log_.find("thinned to"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("Runtime error"), std::string::npos) << log_;
  }
  if (c.half_metre_lattice) {
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(tif.c_str(), GA_ReadOnly));
    ASSERT_NE(ds, nullptr);
    double gt[6];
    const CPLErr got = ds->GetGeoTransform(gt);
    GDALClose(ds);
    ASSERT_EQ(got, CE_None);
    EXPECT_NEAR(gt[0] - std::floor(gt[0]), 0.5, 1e-6) << "west edge " << gt[0];
    EXPECT_NEAR(gt[3] - std::floor(gt[3]), 0.5, 1e-6) << "north edge " << gt[3];
  }
  // A DGT file holds whole centimetres, and thinning moves the outline by
  // up to its tolerance: cells that close to a dense outline may go either way.
  const EdgeCheck e =
      clip_edge_against_gdal(tif, outline, c.northing_offset, c.dense_vertices > 0 ? 0.01 : 0.001);
  ASSERT_TRUE(e.error.empty()) << e.error;
  RecordProperty("differing", std::to_string(e.differing) + " of " + std::to_string(e.burnt));
  EXPECT_GT(e.burnt, 500u);
  EXPECT_EQ(e.differing, 0u) << e.first << "\n"
                             << e.data << " data cells, " << e.burnt << " burnt, " << e.near_edge
                             << " within 1 mm\n"
                             << log_;
}

const std::vector<std::string> kShape = {"AREA.SHP", "AREA.SHX", "AREA.DBF", "AREA.PRJ"};

INSTANTIATE_TEST_SUITE_P(
    SampleBoundaries, SampleClipEdge,
    ::testing::Values(
        EdgeCase{"Kelpan1m",
                 "kelpan",
                 {"AREA.SHP", "DOQ", "X:\\DOQ", "1", "83", "T", "Y", "N", "0", "X:\\DOQFIRST",
                  "X:\\DOQSRC"},
                 kShape,
                 "DOQ.TIF",
                 0},
        // Mostly in a zone 15 NAD83 quarter quad, whose pixel centres on whole
        // metres give the mosaic its lattice.
        EdgeCase{"Kelpan1mHalfMetreLattice",
                 "kelpan",
                 {"MOVED.SHP", "DOQ", "X:\\DOQ", "1", "83", "T", "Y", "N", "0", "X:\\DOQFIRST",
                  "X:\\DOQSRC"},
                 {},
                 "DOQ.TIF",
                 0,
                 {200, -200},
                 true},
        EdgeCase{"Kelpan2mHalfMetreLattice",
                 "kelpan",
                 {"MOVED.SHP", "DOQ", "X:\\DOQ", "2", "83", "T", "Y", "N", "0", "X:\\DOQFIRST",
                  "X:\\DOQSRC"},
                 {},
                 "DOQ.TIF",
                 0,
                 {200, -200},
                 true},
        EdgeCase{"Kelpan2mHalfMetreLatticeDxf",
                 "kelpan",
                 {"MOVED.DXF", "DOQ", "X:\\DOQ", "2", "83", "T", "Y", "N", "0", "X:\\DOQFIRST",
                  "X:\\DOQSRC"},
                 {},
                 "DOQ.TIF",
                 0,
                 {200, -200},
                 true},
        EdgeCase{"Kelpan2m",
                 "kelpan",
                 {"AREA.SHP", "DOQ", "X:\\DOQ", "2", "83", "T", "Y", "N", "0", "X:\\DOQFIRST",
                  "X:\\DOQSRC"},
                 kShape,
                 "DOQ.TIF",
                 0},
        EdgeCase{"Kelpan2mDgt",
                 "kelpan",
                 {"AREA.DGT", "DOQ", "X:\\DOQ", "2", "83", "T", "Y", "N", "0", "X:\\DOQFIRST",
                  "X:\\DOQSRC"},
                 {"AREA.DGT"},
                 "DOQ.TIF",
                 0},
        EdgeCase{"MorvikDatum83",
                 "morvik",
                 {"AREA.DXF", "DRG", "X", "83", "T", "Y", "0"},
                 {"AREA.DXF"},
                 "DRG.TIF",
                 0},
        // A ring far longer than a DGT record holds: thinned, not refused.
        EdgeCase{"MorvikTenThousandVertexDxf",
                 "morvik",
                 {"MOVED.DXF", "DRG", "X", "83", "T", "Y", "0"},
                 {},
                 "DRG.TIF",
                 0,
                 {0, 0},
                 false,
                 10000},
        EdgeCase{"TashenDxfHatchAndOutline",
                 "tashen",
                 {"MOVED.DXF", "STATE24", "Y", "0", "X:\\STATE1", "X:\\STATECD", "24"},
                 {},
                 "STATE24.TIF",
                 0,
                 {0, 0},
                 false,
                 0,
                 true},
        // The boundary's .prj names NAD27, as the result is: it goes on.
        EdgeCase{"MorvikDatum27",
                 "morvik",
                 {"AREA.SHP", "DRG", "X", "27", "T", "Y", "0"},
                 {"AREA.SHP", "AREA.SHX", "AREA.DBF"},
                 "DRG.TIF",
                 0,
                 {0, 0},
                 false,
                 0,
                 false,
                 26715},
        EdgeCase{"MorvikShortNorthings",
                 "morvik",
                 {"AREAN.DGT", "DRGN", "X", "83", "T", "Y", "0"},
                 {"AREAN.DGT"},
                 "DRGN.TIF",
                 -northing_shortening},
        EdgeCase{"Tashen24",
                 "tashen",
                 {"AREA.DGT", "STATE24", "Y", "0", "X:\\STATE1", "X:\\STATECD", "24"},
                 {"AREA.DGT"},
                 "STATE24.TIF",
                 0},
        EdgeCase{"Tashen100",
                 "tashen",
                 {"AREA.DGT", "STATE100", "Y", "0", "X:\\STATE1", "X:\\STATECD", "100"},
                 {"AREA.DGT"},
                 "STATE100.TIF",
                 0},
        // The sample shapefile's .prj names NAD83, as TASHEN's results are.
        EdgeCase{"Tashen250",
                 "tashen",
                 {"AREA.SHP", "STATE250", "Y", "0", "X:\\STATE1", "X:\\STATECD", "250"},
                 kShape,
                 "STATE250.TIF",
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::sample::test
