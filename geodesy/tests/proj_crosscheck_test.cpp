// The conversions against PROJ's exact transverse Mercator over a grid that
// covers the state, 43.375 to 49.375 N and 89.375 to 97.25 W. The truncated
// series differ from it by up to about 1.6 cm there; 2 cm is the bound.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <string>

#include "geodesy/geodesy.hpp"

namespace vorn {
namespace {

constexpr double kTolerance = 0.02;  // metres

// One PROJ transformation from degrees (longitude, latitude) to UTM metres.
class ProjUtm {
 public:
  explicit ProjUtm(const std::string& definition) {
    ctx_ = proj_context_create();
    const std::string pipeline =
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " + definition;
    pj_ = proj_create(ctx_, pipeline.c_str());
  }
  ~ProjUtm() {
    if (pj_ != nullptr) proj_destroy(pj_);
    proj_context_destroy(ctx_);
  }
  ProjUtm(const ProjUtm&) = delete;
  ProjUtm& operator=(const ProjUtm&) = delete;

  bool ok() const { return pj_ != nullptr; }
  void forward(double lat, double lon, double& easting, double& northing) const {
    PJ_COORD out = proj_trans(pj_, PJ_FWD, proj_coord(lon, lat, 0, 0));
    easting = out.xy.x;
    northing = out.xy.y;
  }

 private:
  PJ_CONTEXT* ctx_ = nullptr;
  PJ* pj_ = nullptr;
};

template <typename F>
void for_each_grid_point(F f) {
  for (double lat = 43.375; lat <= 49.375; lat += 0.125)
    for (double lon = -97.25; lon <= -89.375; lon += 0.125) f(lat, lon);
}

TEST(ProjCrossCheck, Grs80ForwardInZone15) {
  ProjUtm proj("+proj=utm +zone=15 +ellps=GRS80");
  ASSERT_TRUE(proj.ok());
  for_each_grid_point([&](double lat, double lon) {
    double e = 0, n = 0, pe = 0, pn = 0;
    geo_to_utm(15, lat, lon, e, n);
    proj.forward(lat, lon, pe, pn);
    EXPECT_NEAR(e, pe, kTolerance) << lat << " " << lon;
    EXPECT_NEAR(n, pn, kTolerance) << lat << " " << lon;
  });
}

TEST(ProjCrossCheck, Clarke1866ForwardOnTheZone15Meridian) {
  ProjUtm proj("+proj=utm +zone=15 +ellps=clrk66");
  ASSERT_TRUE(proj.ok());
  for_each_grid_point([&](double lat, double lon) {
    double e = 0, n = 0, pe = 0, pn = 0;
    geo_to_utm_nad27(lat, lon, e, n);
    proj.forward(lat, lon, pe, pn);
    EXPECT_NEAR(e, pe, kTolerance) << lat << " " << lon;
    EXPECT_NEAR(n, pn, kTolerance) << lat << " " << lon;
  });
}

// A point given in its neighbour zone, moved into zone 15, must land where
// PROJ puts it in zone 15 directly.
TEST(ProjCrossCheck, ChangeOfZoneIntoZone15) {
  ProjUtm zone15("+proj=utm +zone=15 +ellps=GRS80");
  ASSERT_TRUE(zone15.ok());
  const struct {
    int16_t zone;
    double west;  // longitudes of the grid the zone's headers cover
    double east;
  } sources[] = {{14, -97.25, -96.0}, {16, -90.0, -89.375}};
  for (const auto& src : sources) {
    ProjUtm own("+proj=utm +zone=" + std::to_string(src.zone) + " +ellps=GRS80");
    ASSERT_TRUE(own.ok());
    for_each_grid_point([&](double lat, double lon) {
      if (lon < src.west || lon > src.east) return;
      double e = 0, n = 0, pe = 0, pn = 0;
      own.forward(lat, lon, e, n);
      change_utm_zone(src.zone, 15, e, n);
      zone15.forward(lat, lon, pe, pn);
      EXPECT_NEAR(e, pe, kTolerance) << src.zone << ": " << lat << " " << lon;
      EXPECT_NEAR(n, pn, kTolerance) << src.zone << ": " << lat << " " << lon;
    });
  }
}

}  // namespace
}  // namespace vorn
