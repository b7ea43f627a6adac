#pragma once
// The corners of a sheet at each scale, projected into UTM zone 15, the
// sheet's bounding box, and its test against the area of interest.
#include <string>
#include <string_view>

#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

// Fills sheet_corners and sheet_box for sheet `number` (four characters) at
// scale_name; any other scale name leaves them as they are.
void get_sheet_coords(TashenState& state, std::string_view number);
void get_024_coords(TashenState& state, std::string_view number);
void get_100_coords(TashenState& state, std::string_view number);
void get_250coords(TashenState& state, std::string_view number);

// Sets base_latitude (characters 2-3 of the code) and base_longitude (minus
// characters 4-6). Where either is not a number, writes "Fatal Error #4 in "
// or "Fatal Error #5 in " + routine + " for: " + code and ends the run: at
// once when `stop_at_once`, otherwise by the fatal stop.
void read_code_base(TashenState& state, const std::string& code, std::string_view routine,
                    bool stop_at_once);

// Projects the four corners into zone 15 and sets sheet_box to their least
// and greatest eastings and northings.
void project_sheet_corners(TashenState& state);

// sheet_box against aoi_extent, closed intervals: touching counts.
bool sheet_intersects(const TashenState& state);

}  // namespace vorn::tashen
