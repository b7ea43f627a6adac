#pragma once
// The fixed shift of the datum change in this area: NAD27 to NAD83 moves a
// point 212 m north and 15 m west; NAD83 to NAD27 the reverse.
#include "host/store/raster.hpp"

namespace vorn::host {

inline constexpr double kDatumShiftNorth = 212.0;  // metres, NAD27 to NAD83
inline constexpr double kDatumShiftEast = -15.0;   // metres, NAD27 to NAD83

// Moves the raster's coordinates to `wanted` when it lies on the other datum.
void move_to_datum(Raster& raster, Datum wanted);

}  // namespace vorn::host
