// The .prj texts read without GDAL: only UTM zone 15 north in metres on NAD27
// or NAD83, written plainly; and GDAL reads each of them the same way.
#include "host/io/prj_utm.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/io/import_vector.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// The sample data's .prj, with `from` replaced by `to`.
std::string esri(const std::string& from = "", const std::string& to = "") {
  // Must hold kNad83Datum character for character, since the cases swap the datum by searching for
  // that text.
  std::string text =
      "PROJCS[\"NAD_1983_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_"
      "American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],"
      "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_"
      "Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-93.0],"
      "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]"
      "]";
  // Replaces the first occurrence; with no arguments the text is returned as it is.
  if (!from.empty()) {
    const size_t at = text.find(from);
    // A pattern that does not occur fails the test; otherwise the case would quietly check the
    // unchanged text. The test for npos below keeps replace() from throwing after that.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// Put in place of kNad83Datum, this changes the datum and ellipsoid alone: the names of the
// projected and geographic systems around it still say 1983. The NAD27 cases thus show that the
// answer comes from the DATUM element and not from those names.
const std::string kNad27Datum =
    "DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]]";
const std::string kNad83Datum =
    "DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]]";

TEST(PlainUtm15Prj, KnowsOnlyPlainZone15) {
  struct Case {
    const char* what;
    std::string text;
    // No value means the text is not recognised and is left for GDAL to read.
    std::optional<Datum> datum;
  };
  // The first group varies what may vary: the spelling of datum, ellipsoid, parameter and unit
  // names, the order of the parameters, how a number is written, and a line end after the text.
  // The second group mostly changes one thing at a time in the sample text, so a case that is
  // wrongly accepted points to the check concerned. Datum and ellipsoid must agree: NAD83 on
  // Clarke's ellipsoid is turned down although both are known by themselves.
  const std::vector<Case> cases = {
      {"the sample data's", esri(), Datum::nad83},
      {"NAD27", esri(kNad83Datum, kNad27Datum), Datum::nad27},
      {"NAD27 with Clarke's flattening in full",
       esri(kNad83Datum,
            "DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,"
            "294.978698213898]]"),
       Datum::nad27},
      {"datum and ellipsoid as GDAL names them",
       esri(kNad83Datum,
            "DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,298.257222101]]"),
       Datum::nad83},
      {"names of parameters and units in lower case",
       esri("PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0]",
            "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0]"),
       Datum::nad83},
      {"parameters in another order",
       esri("PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0]",
            "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"False_Easting\",500000.0]"),
       Datum::nad83},
      {"metre spelt so", esri("UNIT[\"Meter\",1.0]", "UNIT[\"metre\",1]"), Datum::nad83},
      {"ending in a line end", esri() + "\r\n", Datum::nad83},
      // Everything else is GDAL's to read.
      {"empty", "", std::nullopt},
      {"a blank before it", " " + esri(), std::nullopt},
      {"a blank between elements", esri("],PROJECTION", "], PROJECTION"), std::nullopt},
      {"two lines", esri("],PROJECTION", "],\nPROJECTION"), std::nullopt},
      {"text after it", esri() + "x", std::nullopt},
      {"cut short", esri().substr(0, 200), std::nullopt},
      {"a byte beyond ASCII in a name", esri("NAD_1983_UTM", "NAD_1983_\xc3\xa9UTM"), std::nullopt},
      {"zone 14", esri("-93.0", "-99.0"), std::nullopt},
      {"a southern zone", esri("\"False_Northing\",0.0", "\"False_Northing\",10000000.0"),
       std::nullopt},
      {"another scale", esri("0.9996", "0.9995"), std::nullopt},
      {"another false easting", esri("500000.0", "500000.5"), std::nullopt},
      {"a latitude of origin", esri("\"Latitude_Of_Origin\",0.0", "\"Latitude_Of_Origin\",1.0"),
       std::nullopt},
      {"feet", esri("UNIT[\"Meter\",1.0]", "UNIT[\"Foot_US\",0.3048006096012192]"), std::nullopt},
      {"a parameter twice", esri("\"Scale_Factor\",0.9996", "\"False_Easting\",500000.0"),
       std::nullopt},
      {"a parameter of another projection",
       esri("\"Scale_Factor\",0.9996", "\"Standard_Parallel_1\",0.9996"), std::nullopt},
      {"a parameter missing", esri("PARAMETER[\"Scale_Factor\",0.9996],", ""), std::nullopt},
      {"a sixth parameter",
       esri("UNIT[\"Meter\",1.0]", "PARAMETER[\"Standard_Parallel_1\",0.0],UNIT[\"Meter\",1.0]"),
       std::nullopt},
      {"another projection", esri("Transverse_Mercator", "Lambert_Conformal_Conic"), std::nullopt},
      {"an authority",
       esri("UNIT[\"Meter\",1.0]", "UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",\"26915\"]"),
       std::nullopt},
      {"WGS 84",
       esri(kNad83Datum, "DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]]"),
       std::nullopt},
      {"NAD83 named on Clarke's ellipsoid",
       esri(kNad83Datum,
            "DATUM[\"D_North_American_1983\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]]"),
       std::nullopt},
      {"an ellipsoid of other size", esri("6378137.0,298.257222101", "6378000.0,298.257222101"),
       std::nullopt},
      {"a shift to WGS 84", esri("298.257222101]]", "298.257222101],TOWGS84[0,0,0,0,0,0,0]]"),
       std::nullopt},
      {"the Paris meridian", esri("PRIMEM[\"Greenwich\",0.0]", "PRIMEM[\"Paris\",2.33722917]"),
       std::nullopt},
      {"grads", esri("UNIT[\"Degree\",0.0174532925199433]", "UNIT[\"Grad\",0.015707963267949]"),
       std::nullopt},
      {"geographic only",
       "GEOGCS[\"GCS_North_American_1983\"," + kNad83Datum +
           ",PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
       std::nullopt},
      {"a number that does not read", esri("0.9996", "0.99.96"), std::nullopt},
      {"a name not closed", "PROJCS[\"NAD_1983", std::nullopt},
      {"a keyword alone", std::string(5000, 'A'), std::nullopt},
      {"deeply nested",
       [] {
         std::string t;
         // Makes 200000 characters with 100000 open brackets. A reader that called itself once per
         // bracket without a limit could run out of stack here instead of returning no value.
         for (int i = 0; i < 100000; ++i) t += "A[";
         return t;
       }(),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares the optionals themselves, so a missing datum equals nullopt and differs from both
    // real ones.
    EXPECT_EQ(plain_utm15_prj(c.text), c.datum);
  }
}

// GDAL's shapefile reader takes each text recognised here for UTM zone 15 on
// the same datum, with nothing to reproject.
TEST(PlainUtm15Prj, GdalReadsTheSameSystem) {
  // Forms the plain reader accepts, among them both datums under their Esri and GDAL names. If it
  // accepted a text that GDAL took for something else, the same .prj would place a sheet
  // differently depending on which of them read it.
  const std::vector<std::string> texts = {
      esri(),
      esri(kNad83Datum, kNad27Datum),
      esri(kNad83Datum,
           "DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,298.257222101]]"),
      esri(kNad83Datum,
           "DATUM[\"North_American_Datum_1927\",SPHEROID[\"Clarke 1866\",6378206.4,"
           "294.978698213898]]"),
      esri("UNIT[\"Meter\",1.0]", "UNIT[\"metre\",1]"),
      esri("PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0]",
           "PARAMETER[\"false_northing\",0],PARAMETER[\"false_easting\",500000]"),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto datum = plain_utm15_prj(text);
    // Ends the test if the text is not recognised, since *datum is read further down.
    ASSERT_TRUE(datum);
    vorn::test::TempDir dir;
    vorn::test::ScopedCwd cwd(dir.path());
    // A small triangle whose west side is at easting 500000, the central meridian of the zone.
    test::write_vector(dir / "area.shp", "ESRI Shapefile",
                       {"POLYGON ((500000 4870000,500000 4870100,500100 4870100,500000 4870000))"},
                       wkbPolygon);
    // Written after the shapefile, so that this text is the .prj standing beside it when the
    // polygons are read.
    vorn::test::write_file(dir / "area.prj", text);
    std::ostringstream notes;
    // The name is in capitals while the files are in lower case, so the reader has to resolve the
    // case.
    const VectorPolygons p =
        read_vector_polygons("AREA.SHP", "shapefile", ClosedLines::ignored, notes);
    // Empty notes show that the reader had nothing to report, such as a change of coordinates.
    EXPECT_EQ(notes.str(), "");
    // The system has to be known before its zone and datum can be compared; without one the test
    // ends here.
    ASSERT_TRUE(p.where);
    EXPECT_EQ(p.where->zone, 15);
    EXPECT_EQ(p.where->datum, *datum);
  }
}

}  // namespace
}  // namespace vorn::host
