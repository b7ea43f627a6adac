#include "host/io/import_datum.hpp"

namespace vorn::host {

void move_to_datum(Raster& raster, Datum wanted) {
  if (raster.datum == wanted) return;
  const double sign = wanted == Datum::nad83 ? 1.0 : -1.0;
  raster.top_y += sign * kDatumShiftNorth;
  raster.bottom_y += sign * kDatumShiftNorth;
  raster.left_x += sign * kDatumShiftEast;
  raster.right_x += sign * kDatumShiftEast;
  raster.datum = wanted;
}

}  // namespace vorn::host
