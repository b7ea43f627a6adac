#pragma once
// The fixed shift of the datum change in this area (geodesy's
// datum_shift_north and datum_shift_east).
#include "host/store/raster.hpp"

namespace vorn::host {

// Moves the raster's coordinates to `wanted` when it lies on the other datum.
void move_to_datum(Raster& raster, Datum wanted);

}  // namespace vorn::host
