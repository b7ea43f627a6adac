// Reading a .prj's datum from hostile or cut-off text: never past its end,
// and a datum only from a whole name.
#include "aoi/prj_datum.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

TEST(PrjDatum, EveryCutOffTextReadsNoDatumOrTheWholeName) {
  const std::string wkt =
      "GEOGCS[\"unknown\",DATUM[\"D_unknown\",SPHEROID[\"Clarke_1866\",6378206.4,294.98]]]";
  // The datum is unnamed, so the ellipsoid decides once its name is closed.
  const size_t closed = wkt.find("1866\"") + 5;
  for (size_t n = 0; n <= wkt.size(); ++n) {
    SCOPED_TRACE(wkt.substr(0, n));
    const std::optional<int16_t> datum = datum_of_prj(wkt.substr(0, n));
    if (n < closed) {
      EXPECT_EQ(datum, std::nullopt);
    } else {
      EXPECT_EQ(datum, int16_t{27});
    }
  }
}

TEST(PrjDatum, KeywordsOnlyAsWholeWords) {
  const struct {
    const char* wkt;
    std::optional<int16_t> datum;
  } cases[] = {
      // A vertical datum is not the horizontal one.
      {"VERT_DATUM[\"North American Datum 1927\"]", std::nullopt},
      {"VDATUM[\"NAD27\"],DATUM[\"NAD83\"]", 83},
      {"MYDATUM[\"NAD27\"]", std::nullopt},
      {"DATUM [ \"NAD27\" ]", 27},
      {"DATUM[NAD27]", std::nullopt},  // a name is quoted
      {"TRF[\"North American Datum 1983\"]", 83},
      {"GEODETICDATUM[\"NAD27\"]", 27},
      {"DATUM[\"\"]", std::nullopt},  // unnamed, no ellipsoid
      {"DATUM[\"not specified\",ELLIPSOID[\"GRS 1980\"]]", 83},
  };
  for (const auto& c : cases) EXPECT_EQ(datum_of_prj(c.wkt), c.datum) << c.wkt;
}

}  // namespace
}  // namespace vorn
