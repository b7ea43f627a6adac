/*
 * Carries positions between a product's frame, ground metres and geographic degrees by way of OGR
 * coordinate transformations. The constructor builds every transformation the frame needs and
 * throws if one is unavailable; the const methods then run them in place on parallel x and y
 * vectors. The NAD27 shift is plain addition in zone 15 metres, so it comes last on the way to the
 * ground and first on the way back. The single-point functions wrap a point in vectors of length
 * one and use the same path.
 */
#include "sampledata/ground_frame.hpp"

#include <ogr_spatialref.h>

#include <stdexcept>
#include <string>

namespace vorn::sample {

// Zone 15 gives 26715 on NAD27 and 26915 on NAD83. The zone is not checked here; an unknown code
// makes make_srs throw.
int utm_epsg(Datum datum, int zone) { return (datum == Datum::nad27 ? 26700 : 26900) + zone; }

namespace {

int geographic_epsg(Datum datum) { return datum == Datum::nad27 ? 4267 : 4269; }

OGRSpatialReference make_srs(int epsg) {
  OGRSpatialReference srs;
  if (srs.importFromEPSG(epsg) != OGRERR_NONE)
    throw std::runtime_error("unknown EPSG code " + std::to_string(epsg));
  // EPSG defines 4267 and 4269 with latitude first. This keeps x as longitude and y as latitude,
  // the order the callers pass.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

}  // namespace

struct FrameMapper::Transform {
  Transform(int from, int to) {
    OGRSpatialReference a = make_srs(from), b = make_srs(to);
    ct.reset(OGRCreateCoordinateTransformation(&a, &b));
    if (!ct)
      throw std::runtime_error("no transformation from EPSG " + std::to_string(from) + " to " +
                               std::to_string(to));
  }
  void run(std::vector<double>& x, std::vector<double>& y) const {
    // The point count comes from x alone, so y must be at least as long.
    if (x.empty()) return;
    if (!ct->Transform(x.size(), x.data(), y.data()))
      throw std::runtime_error("coordinate transformation failed");
  }
  std::unique_ptr<OGRCoordinateTransformation> ct;
};

FrameMapper::FrameMapper(Frame frame) : frame_(frame) {
  int own = utm_epsg(frame.datum, frame.zone);
  int z15 = utm_epsg(frame.datum, 15);
  // In zone 15 both pointers stay null, and to_ground and from_ground skip the reprojection.
  if (frame.zone != 15) {
    to_zone15_ = std::make_unique<Transform>(own, z15);
    from_zone15_ = std::make_unique<Transform>(z15, own);
  }
  from_geo_ = std::make_unique<Transform>(geographic_epsg(frame.datum), own);
  to_geo_ = std::make_unique<Transform>(own, geographic_epsg(frame.datum));
}

FrameMapper::~FrameMapper() = default;

void FrameMapper::to_ground(std::vector<double>& x, std::vector<double>& y) const {
  // Reprojection must precede the shift, which is given in zone 15 metres. A NAD27 zone 15 point
  // (500000, 5000000) becomes (499985, 5000212).
  if (to_zone15_) to_zone15_->run(x, y);
  if (frame_.datum == Datum::nad27) {
    for (auto& v : x) v += nad83_minus_nad27_east;
    for (auto& v : y) v += nad83_minus_nad27_north;
  }
}

void FrameMapper::from_ground(std::vector<double>& x, std::vector<double>& y) const {
  if (frame_.datum == Datum::nad27) {
    for (auto& v : x) v -= nad83_minus_nad27_east;
    for (auto& v : y) v -= nad83_minus_nad27_north;
  }
  if (from_zone15_) from_zone15_->run(x, y);
}

void FrameMapper::from_geographic(std::vector<double>& lon, std::vector<double>& lat) const {
  from_geo_->run(lon, lat);
}

void FrameMapper::to_geographic(std::vector<double>& x, std::vector<double>& y) const {
  to_geo_->run(x, y);
}

namespace {
template <typename Fn>
Xy one(Xy p, Fn fn) {
  std::vector<double> x{p.x}, y{p.y};
  fn(x, y);
  return {x[0], y[0]};
}
}  // namespace

Xy to_ground(const FrameMapper& m, Xy p) {
  return one(p, [&](auto& x, auto& y) { m.to_ground(x, y); });
}
Xy from_ground(const FrameMapper& m, Xy p) {
  return one(p, [&](auto& x, auto& y) { m.from_ground(x, y); });
}
Xy from_geographic(const FrameMapper& m, double lon, double lat) {
  return one({lon, lat}, [&](auto& x, auto& y) { m.from_geographic(x, y); });
}

}  // namespace vorn::sample
