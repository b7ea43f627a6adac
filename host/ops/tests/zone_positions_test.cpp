// The change of zone moves positions with PROJ's best operation between the
// two zones' definitions; GDAL's coordinate transformation, which it used
// before, picks the same one: every position agrees bit for bit, failures
// included. So does that operation made again from its PROJ definition, as
// the change of zone makes it in every context after the first.
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <proj.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/ops/utm_definition.hpp"

namespace vorn::host {
namespace {

TEST(ZonePositions, ProjAndGdalMoveThemAlike) {
  struct Case {
    int from, to;
    Datum datum;
    bool short_northings;
  };
  const std::vector<Case> cases = {
      {14, 15, Datum::nad83, false}, {14, 15, Datum::nad27, false}, {15, 14, Datum::nad83, false},
      {16, 15, Datum::nad27, false}, {13, 15, Datum::nad83, false}, {14, 15, Datum::nad83, true},
      {16, 15, Datum::nad27, true},
  };
  for (const Case& c : cases) {
    const std::string from = utm_definition(c.from, c.datum, c.short_northings);
    const std::string to = utm_definition(c.to, c.datum, c.short_northings);
    std::string trace = from;
    trace += " -> ";
    trace += to;
    SCOPED_TRACE(trace);
    // A lattice over the state and far beyond it, where some points fail.
    std::vector<double> x, y;
    const double south = c.short_northings ? -800000 : 3900000;
    for (int i = 0; i < 300; ++i) {
      for (int j = 0; j < 300; ++j) {
        x.push_back(-2000000 + j * 16666.6789);
        y.push_back(south + i * 9000.12345);
      }
    }
    x.push_back(NAN);
    y.push_back(4870000);

    std::vector<double> gx = x, gy = y;
    std::vector<int> ok(x.size());
    OGRSpatialReferenceH a = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH b = OSRNewSpatialReference(nullptr);
    OSRSetAxisMappingStrategy(a, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(b, OAMS_TRADITIONAL_GIS_ORDER);
    ASSERT_EQ(OSRSetFromUserInput(a, from.c_str()), OGRERR_NONE);
    ASSERT_EQ(OSRSetFromUserInput(b, to.c_str()), OGRERR_NONE);
    OGRCoordinateTransformationH gdal = OCTNewCoordinateTransformation(a, b);
    ASSERT_NE(gdal, nullptr);
    OCTTransformEx(gdal, static_cast<int>(gx.size()), gx.data(), gy.data(), nullptr, ok.data());
    OCTDestroyCoordinateTransformation(gdal);
    OSRRelease(a);
    OSRRelease(b);

    PJ_CONTEXT* context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    PJ* best = proj_create_crs_to_crs(context, from.c_str(), to.c_str(), nullptr);
    ASSERT_NE(best, nullptr);
    const char* definition = proj_as_proj_string(context, best, PJ_PROJ_5, nullptr);
    ASSERT_NE(definition, nullptr);
    PJ_CONTEXT* later = proj_context_create();
    PJ* again = proj_create(later, definition);
    ASSERT_NE(again, nullptr);
    for (PJ* proj : {best, again}) {
      std::vector<double> px = x, py = y;
      proj_trans_generic(proj, PJ_FWD, px.data(), sizeof(double), px.size(), py.data(),
                         sizeof(double), py.size(), nullptr, 0, 0, nullptr, 0, 0);
      size_t differ = 0, failed = 0;
      for (size_t k = 0; k < x.size(); ++k) {
        const bool moved = std::isfinite(px[k]) && std::isfinite(py[k]);
        if (!moved) ++failed;
        if (moved != (ok[k] != 0)) ++differ;
        if (moved && (std::bit_cast<uint64_t>(px[k]) != std::bit_cast<uint64_t>(gx[k]) ||
                      std::bit_cast<uint64_t>(py[k]) != std::bit_cast<uint64_t>(gy[k]))) {
          ++differ;
        }
      }
      EXPECT_EQ(differ, 0u);
      EXPECT_GT(failed, 0u);  // the failures were compared too
    }
    proj_destroy(again);
    proj_context_destroy(later);
    proj_destroy(best);
    proj_context_destroy(context);
  }
}

}  // namespace
}  // namespace vorn::host
