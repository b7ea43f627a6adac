#pragma once
// DRG sheet names and their 7.5-minute cells: the name decoded into the cell,
// the cell's corners in UTM zone 15 (NAD27), and the test against the area.
#include <cstdint>
#include <string_view>

#include "common/run_state.hpp"
#include "common/sheet_geometry.hpp"
#include "morvik/morvik_state.hpp"

namespace vorn::morvik {

// Degrees of one cell side (7.5 minutes).
inline constexpr double kCellDegrees = 0.125;

// A decoded sheet name. `error` is 0, or 4 (characters 2-3 are not a number)
// or 5 (characters 4-6 are not a number); the other fields are then unset.
struct SheetCell {
  int error = 0;
  double block_latitude = 0;   // degrees north of the block's south edge
  double block_longitude = 0;  // degrees west of the block's east edge
  int16_t zone = 15;           // UTM zone of the sheet's own georeferencing
  int row = 0;                 // counted from the south, A = 0 (unchecked)
  int column = 0;              // counted from the east, 1 = 0 (unchecked)
};

// Reads characters 2 to 8 of a name such as O44093A1 or O44093A1.TIF.
SheetCell decode_sheet_name(std::string_view name);
// The cell's corners (north-east, north-west, south-west, south-east): degrees
// and zone 15 NAD27 metres.
SheetCorners cell_corners(const SheetCell& cell);

// Writes "Determining quardinates for: <name>" and sets sheet_corners,
// sheet_box and sheet_zone; an undecodable name is its fatal error #4 or #5.
void get_coords(MorvikState& state, std::string_view name);
// aoi_extent against sheet_box, bounds inclusive (a touching sheet intersects).
bool sheet_intersects(const RunState& state);

}  // namespace vorn::morvik
