/*
 * Shifts a raster's top, bottom, left and right coordinates by one fixed offset, added towards
 * NAD83 and subtracted otherwise, leaving the cells untouched.
 */
#include "host/io/import_datum.hpp"

#include "geodesy/constants.hpp"

namespace vorn::host {

void move_to_datum(Raster& raster, Datum wanted) {
  if (raster.datum == wanted) return;
  const double sign = wanted == Datum::nad83 ? 1.0 : -1.0;
  raster.top_y += sign * geodesy::datum_shift_north;
  raster.bottom_y += sign * geodesy::datum_shift_north;
  raster.left_x += sign * geodesy::datum_shift_east;
  raster.right_x += sign * geodesy::datum_shift_east;
  raster.datum = wanted;
}

}  // namespace vorn::host
