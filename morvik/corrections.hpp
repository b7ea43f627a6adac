#pragma once
// Corrections of the finished output raster through the host's head and
// window commands: the move to NAD83, the return to shortened northings, and
// the even column count an Erdas export needs.
#include "common/raster_header.hpp"
#include "morvik/morvik_state.hpp"

namespace vorn::morvik {

// The four map coordinates a head block sets, metres: northings of the first
// and last row, eastings of the first and last column.
struct HeadValues {
  double first_row_y = 0;
  double last_row_y = 0;
  double first_column_x = 0;
  double last_column_x = 0;
};

// NAD27 to NAD83: geodesy's datum_shift_north added to the northings,
// datum_shift_east to the eastings.
HeadValues datum83_values(const RasterHeader& header);
// The northing shift taken off again. Both head blocks of one script are
// computed from the same header, so with datum 83 this block carries the
// datum shift too; otherwise the second block would undo the first.
HeadValues shift_values(const RasterHeader& header, bool datum83);

// "Changing Datum of image to NAD83..." and the head block of datum83_values.
void DATUM83(MorvikState& state);
// "Shifting of image..." and the head block of shift_values.
void shift_image(MorvikState& state);
// With an odd column count (an even last − first), windows off the last column.
void trim_odd_column(MorvikState& state);

}  // namespace vorn::morvik
