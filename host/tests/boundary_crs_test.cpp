// Boundaries in other coordinate systems are reprojected into UTM zone 15 on
// their datum family; coordinates without one that cannot be UTM metres are
// refused.
#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "host/commands/import_dispatch.hpp"
#include "host/commands/import_shape.hpp"
#include "host/commands/raster_command.hpp"
#include "host/io/dgt_file.hpp"
#include "host/script/command.hpp"
#include "host/tests/boundary_fixtures.hpp"
#include "host/tests/import_fakes.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// The caller owns the returned handle and gives it back with OSRRelease.
OGRSpatialReferenceH srs_of(int epsg) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, epsg);
  // EPSG defines geographic systems such as 4326 latitude first. The WKT here is x then y, so
  // without this order the transform would take longitudes for latitudes.
  OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

// The WKT in zone 15 metres (EPSG `from`) moved into EPSG `to`.
std::string moved(const char* wkt, int from, int to) {
  OGRSpatialReferenceH a = srs_of(from);
  OGRSpatialReferenceH b = srs_of(to);
  OGRGeometryH g = nullptr;
  // The parser moves the pointer it is given past the text it has read, so it gets a copy and the
  // caller's pointer stays at the start.
  char* text = const_cast<char*>(wkt);
  OGR_G_CreateFromWkt(&text, nullptr, &g);
  OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(a, b);
  EXPECT_EQ(OGR_G_Transform(g, t), OGRERR_NONE);
  char* out = nullptr;
  OGR_G_ExportToWkt(g, &out);
  std::string result = out;
  // GDAL allocated the exported text, so it is freed with CPLFree, and only after the string has
  // copied it.
  CPLFree(out);
  OGR_G_DestroyGeometry(g);
  OCTDestroyCoordinateTransformation(t);
  OSRRelease(a);
  OSRRelease(b);
  return result;
}

void write_prj(const std::string& path, int epsg) {
  OGRSpatialReferenceH srs = srs_of(epsg);
  // A .prj file customarily holds ESRI's dialect of WKT, which differs from the EPSG form in
  // names, so the system is converted before it is exported.
  OSRMorphToESRI(srs);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::ofstream(path) << wkt;
  CPLFree(wkt);
  OSRRelease(srs);
}

// With kInner, the edges near which a differing cell is forgiven, in zone 15 metres. They go with
// burns of test::kPolygonWithHole, so a change to that polygon needs one here too.
const test::Pts kOuter = {{500003.3, 4870001.7},
                          {500201.1, 4870011.9},
                          {500187.4, 4870163.2},
                          {500091.6, 4870210.8},
                          {500011.2, 4870140.3}};
const test::Pts kInner = {
    {500060.7, 4870060.3}, {500130.2, 4870055.9}, {500120.4, 4870120.6}, {500070.1, 4870110.2}};

// Each case takes a polygon known in zone 15 metres, moves it out to the file's system and lets
// the import bring it back. GDAL's burn of the unmoved polygon on the result's own grid is then
// the expected outcome.
TEST(BoundaryCrs, OtherSystemsAreReprojectedIntoZone15OnTheirDatumFamily) {
  const struct {
    int epsg;  // the file's own system
    int utm;   // zone 15 on its datum family
    bool dxf;  // a DXF with a .prj beside it, else a shapefile
  } cases[] = {
      {4269, 26915, false},   // geographic NAD83
      {4326, 26915, false},   // geographic WGS 84
      {4267, 26715, false},   // geographic NAD27
      {26914, 26915, false},  // UTM zone 14
      {4269, 26915, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("EPSG " + std::to_string(c.epsg) + (c.dxf ? " DXF" : " shapefile"));
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::string there = moved(test::kPolygonWithHole, c.utm, c.epsg);
    // Upper case here, lower case on disk below: the import also has to find the file when the
    // case of its name differs.
    const std::string file = c.dxf ? "BOUND.DXF" : "BOUND.SHP";
    if (c.dxf) {
      // A DXF of the ring's outline only (DXF polylines have no holes).
      test::write_vector(dir / "bound.dxf", "DXF", {there.c_str()}, wkbPolygon);
      write_prj(dir / "bound.prj", c.epsg);
    } else {
      test::write_vector(dir / "bound.shp", "ESRI Shapefile", {there.c_str()}, wkbPolygon, c.epsg);
    }
    // The note must name the target system, not the file's: for the 4267 case it has to contain
    // (EPSG:26715).
    const std::string expected_note = "(EPSG:" + std::to_string(c.utm) + ")";
    MemoryWorkspace ws;
    std::ostringstream notes;
    CommandRun imp(ws, {{"VORN7 file type: ", "2"},
                        {"Import file type: ", c.dxf ? "3" : "6"},
                        {c.dxf ? "DXF file: " : "SHAPE file: ", file},
                        {"DGT file: ", "BOUND.DGT"}});
    imp.context.notes = &notes;
    imp_command(imp.context);
    const std::string said = notes.str();
    EXPECT_NE(said.find(expected_note), std::string::npos) << said;
    // Exactly one newline, so the reprojection is reported once and no other line is added.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const Raster r = rasterize_dgt(read_dgt("bound.dgt"), 2.0, "bound.dgt");
    const auto expected = test::gdal_burn(r, {test::kPolygonWithHole}, 1);
    // A centimetre of tolerance, since DGT coordinates are whole centimetres; the direct path
    // below skips that rounding and is held to a millimetre.
    EXPECT_EQ(test::differing_cells_away_from(r, expected, {kOuter, kInner}, 0.01), 0u);
    if (!c.dxf) {
      std::ostringstream raster_notes;
      const Raster direct = rasterize_shapefile(file, 2.0, raster_notes);
      // The raster has to carry the datum of its target zone: 26715 gives nad27, and 26915 gives
      // nad83 even when the file was WGS 84.
      EXPECT_EQ(direct.datum, c.utm == 26715 ? Datum::nad27 : Datum::nad83);
      const auto burnt = test::gdal_burn(direct, {test::kPolygonWithHole}, 1);
      EXPECT_EQ(test::differing_cells_away_from(direct, burnt, {kOuter, kInner}, 0.001), 0u);
      EXPECT_NE(raster_notes.str().find(expected_note), std::string::npos);
    }
  }
}

// The files are written without an EPSG code, so only the size of the numbers can decide. A
// northing of 170010 passes like the full 4870010, while degrees, an easting of 50001 or a
// northing of 3870010 are refused.
TEST(BoundaryCrs, CoordinatesWithoutASystemMustBeUtmMetresOfTheState) {
  const struct {
    const char* wkt;
    bool accepted;
  } cases[] = {
      {"POLYGON ((-93.51 44.90,-93.40 44.91,-93.45 45.01,-93.51 44.90))", false},     // degrees
      {"POLYGON ((500010 170010,500200 170020,500100 170200,500010 170010))", true},  // shortened
      {"POLYGON ((500010 4870010,500200 4870020,500100 4870200,500010 4870010))", true},
      {"POLYGON ((50001 4870010,50020 4870020,50010 4870200,50001 4870010))", false},
      {"POLYGON ((500010 3870010,500200 3870020,500100 3870200,500010 3870010))", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wkt);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    test::write_vector(dir / "bound.shp", "ESRI Shapefile", {c.wkt}, wkbPolygon);
    if (c.accepted) {
      EXPECT_NO_THROW(shapefile_polygon_file("BOUND.SHP"));
      continue;
    }
    try {
      shapefile_polygon_file("BOUND.SHP");
      // Reached only when nothing was thrown. It records the failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      // Only a CommandError counts as a refusal; another exception type would leave the loop and
      // fail the test. The message has to name the file as it was given, state the reason and
      // contain a span written between brackets.
      const std::string message = e.what();
      EXPECT_NE(message.find("BOUND.SHP"), std::string::npos) << message;
      EXPECT_NE(message.find("cannot be UTM zone 15 metres"), std::string::npos) << message;
      EXPECT_NE(message.find(") to ("), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace vorn::host
