#pragma once
// Coordinate frames of the sample products and their link to the ground of
// landscape.hpp (UTM zone 15, NAD83).
//
// NAD27 positions are tied to the ground the way the tools tie them: a NAD27
// position is first carried into zone 15 on the Clarke 1866 ellipsoid, and
// the fixed datum change (212 m north, 15 m west) then gives its NAD83
// zone 15 ground position. A national sheet moved to NAD83 by the tools
// therefore lands exactly on the ground it was drawn from.
#include <memory>
#include <vector>

class OGRCoordinateTransformation;

namespace vorn::sample {

enum class Datum { nad27, nad83 };

struct Frame {
  Datum datum = Datum::nad83;
  int zone = 15;  // UTM zone
};

// The datum change from NAD27 to NAD83, in zone 15 metres.
constexpr double nad83_minus_nad27_east = -15.0;
constexpr double nad83_minus_nad27_north = 212.0;
// Northings of boundaries given in shortened form lack this many metres.
constexpr double northing_shortening = 4700000.0;

// EPSG code of UTM zone `zone` on the datum.
int utm_epsg(Datum datum, int zone);

// Converts positions in one frame (easting, northing in metres) to ground
// positions and back, and geographic positions (degrees on the frame's own
// datum) into the frame. Accurate to well below a millimetre.
class FrameMapper {
 public:
  explicit FrameMapper(Frame frame);
  ~FrameMapper();
  FrameMapper(const FrameMapper&) = delete;
  FrameMapper& operator=(const FrameMapper&) = delete;

  const Frame& frame() const { return frame_; }
  // In place: frame metres -> ground metres.
  void to_ground(std::vector<double>& x, std::vector<double>& y) const;
  // In place: ground metres -> frame metres.
  void from_ground(std::vector<double>& x, std::vector<double>& y) const;
  // In place: longitude, latitude (degrees on the frame's datum) -> frame metres.
  void from_geographic(std::vector<double>& lon, std::vector<double>& lat) const;
  // In place: frame metres -> longitude, latitude.
  void to_geographic(std::vector<double>& x, std::vector<double>& y) const;

 private:
  struct Transform;
  Frame frame_;
  std::unique_ptr<Transform> to_zone15_;    // frame -> zone 15 on the frame's datum
  std::unique_ptr<Transform> from_zone15_;  // the reverse
  std::unique_ptr<Transform> from_geo_;     // geographic -> frame
  std::unique_ptr<Transform> to_geo_;       // frame -> geographic
};

// One point, for convenience.
struct Xy {
  double x = 0;
  double y = 0;
};
Xy to_ground(const FrameMapper& mapper, Xy p);
Xy from_ground(const FrameMapper& mapper, Xy p);
Xy from_geographic(const FrameMapper& mapper, double lon, double lat);

}  // namespace vorn::sample
