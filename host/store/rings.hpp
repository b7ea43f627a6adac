#pragma once
// Polygon rings as map points, as rasters keep the polygon they were made from.
#include <vector>

namespace vorn::host {

struct MapPoint {
  double x = 0;  // easting, metres
  double y = 0;  // northing, metres
};

using Ring = std::vector<MapPoint>;  // closing edge implied from last to first

}  // namespace vorn::host
