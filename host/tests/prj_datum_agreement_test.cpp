// The tools refuse a boundary whose .prj names another datum than the result;
// they read the .prj text themselves. Whatever datum they read from it must be
// the one the engine's conversion takes the shapes to be on, for shapefiles
// and for DXF drawings with a .prj beside them.
#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "aoi/prj_datum.hpp"
#include "host/io/import_vector.hpp"
#include "host/script/command.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// The datum the engine places the shapes of `file` on, or nullopt when it
// refuses the file.
std::optional<int16_t> engine_datum(const std::string& file, const char* kind) {
  std::ostringstream notes;
  try {
    const VectorPolygons p = read_vector_polygons(file, kind, ClosedLines::as_rings, notes);
    if (!p.where) return std::nullopt;
    return p.where->datum == Datum::nad27 ? int16_t{27} : int16_t{83};
  } catch (const CommandError&) {
    return std::nullopt;
  }
}

struct PrjCase {
  std::string what;
  std::string wkt;
  std::optional<int16_t> datum;  // what the tools read; nullopt: they do not check
};

// Both boundary kinds, each with no shapes (the datum is read all the same)
// and `wkt` as bound.prj beside it.
void expect_agreement(const PrjCase& c) {
  SCOPED_TRACE(c.what + ": " + c.wkt);
  EXPECT_EQ(datum_of_prj(c.wkt), c.datum);
  for (const char* driver : {"ESRI Shapefile", "DXF"}) {
    SCOPED_TRACE(driver);
    const bool shape = std::string(driver) != "DXF";
    TempDir dir;
    ScopedCwd cwd(dir.path());
    test::write_vector(dir / (shape ? "bound.shp" : "bound.dxf"), driver, {}, wkbPolygon);
    vorn::test::write_file(dir / "bound.prj", c.wkt);
    const std::string file = shape ? "BOUND.SHP" : "BOUND.DXF";
    const std::optional<std::string> prj = prj_beside(file);
    ASSERT_TRUE(prj.has_value());
    EXPECT_EQ(datum_of_prj(*prj), c.datum);
    // Where the tools can tell, the engine reads the same datum; where they
    // cannot, the engine decides (or refuses) on its own.
    if (c.datum) {
      EXPECT_EQ(engine_datum(file, shape ? "SHAPE file" : "DXF file"), c.datum);
    }
  }
}

TEST(PrjDatum, ToolsReadTheDatumTheEngineTakes) {
  const std::vector<PrjCase> cases = {
      {"ESRI NAD27 UTM 15",
       "PROJCS[\"NAD_1927_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_"
       "American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],"
       "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_"
       "Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-93.0]"
       ","
       "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1."
       "0]]",
       27},
      {"ESRI geographic NAD83",
       "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\","
       "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
       83},
      {"ESRI geographic WGS 84",
       "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298."
       "257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
       83},
      {"OGC geographic NAD27, lower-case keywords, blanks and round brackets",
       "geogcs ( \"NAD27\", datum ( \"North_American_Datum_1927\", spheroid(\"Clarke 1866\","
       "6378206.4,294.978698213898)), primem(\"Greenwich\",0), unit(\"degree\",0."
       "0174532925199433))",
       27},
      {"OGC NAD83 with a vertical datum after it",
       "COMPD_CS[\"NAD83 + NAVD88 height\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\","
       "SPHEROID[\"GRS 1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0."
       "0174532925199433]],VERT_CS[\"NAVD88 height\",VERT_DATUM[\"North American Vertical Datum "
       "1988\",2005],UNIT[\"metre\",1],AXIS[\"Gravity-related height\",UP]]]",
       83},
      {"datum left unnamed, Clarke 1866 ellipsoid",
       "GEOGCS[\"unknown\",DATUM[\"unknown\",SPHEROID[\"Clarke 1866\",6378206.4,294."
       "978698213898]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
       27},
      {"datum left unnamed, GRS 1980 ellipsoid",
       "GEOGCS[\"GCS_unnamed\",DATUM[\"D_unknown\",SPHEROID[\"GRS_1980\",6378137.0,298."
       "257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
       83},
      {"datum left unnamed, another ellipsoid",
       "GEOGCS[\"unknown\",DATUM[\"unknown\",SPHEROID[\"Bessel 1841\",6377397.155,299."
       "1528128]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
       std::nullopt},
      {"another datum",
       "GEOGCS[\"ED50\",DATUM[\"European_Datum_1950\",SPHEROID[\"International 1924\",6378388,"
       "297]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
       std::nullopt},
      {"WGS 72 is not WGS 84",
       "GEOGCS[\"WGS 72\",DATUM[\"WGS_1972\",SPHEROID[\"WGS 72\",6378135,298.26]],PRIMEM["
       "\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
       std::nullopt},
      {"a code, not WKT", "EPSG:26715", std::nullopt},
      {"not a coordinate system", "this is not WKT", std::nullopt},
      {"empty", "", std::nullopt},
      {"unterminated name", "GEOGCS[\"NAD27\",DATUM[\"North_American_Datum_1927", std::nullopt},
  };
  for (const PrjCase& c : cases) expect_agreement(c);
}

// GDAL's own texts of EPSG systems, in the three forms a .prj comes in.
std::string wkt_of(int epsg, const char* form) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  EXPECT_EQ(OSRImportFromEPSG(srs, epsg), OGRERR_NONE) << epsg;
  char* text = nullptr;
  if (std::string(form) == "ESRI") {
    OSRMorphToESRI(srs);
    OSRExportToWkt(srs, &text);
  } else {
    const char* options[] = {form, nullptr};
    OSRExportToWktEx(srs, &text, options);
  }
  std::string wkt = text ? text : "";
  CPLFree(text);
  OSRRelease(srs);
  return wkt;
}

TEST(PrjDatum, GdalWrittenSystemsInEveryForm) {
  const struct {
    int epsg;
    std::optional<int16_t> datum;
  } systems[] = {
      {4267, 27},            // geographic NAD27
      {26715, 27},           // UTM 15 NAD27
      {26714, 27},           // UTM 14 NAD27
      {4269, 83},            // geographic NAD83
      {26915, 83},           // UTM 15 NAD83
      {4152, 83},            // NAD83(HARN)
      {6318, 83},            // NAD83(2011)
      {4326, 83},            // WGS 84, an ensemble in WKT2
      {32615, 83},           // UTM 15 WGS 84
      {4258, std::nullopt},  // ETRS89
      {4230, std::nullopt},  // ED50
  };
  for (const auto& s : systems)
    for (const char* form : {"FORMAT=WKT1", "ESRI", "FORMAT=WKT2_2019", "FORMAT=WKT2_2015"})
      expect_agreement(
          {"EPSG " + std::to_string(s.epsg) + " " + form, wkt_of(s.epsg, form), s.datum});
}

}  // namespace
}  // namespace vorn::host
