#pragma once
// The UTM zone and datum family a file's coordinate system names.
#include <cstdint>

#include "host/store/raster.hpp"

namespace vorn::host {

struct ZoneDatum {
  int16_t zone = 15;
  Datum datum = Datum::nad27;
};

}  // namespace vorn::host
