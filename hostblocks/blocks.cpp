/*
 * Writes the general script blocks for the host into the run's script: erase and rename, zone
 * change, window and gap fill. Each block that alters a raster has the host put its result in a
 * tmp$ raster, then calls erase_and_rename so that the result takes the old name and later blocks
 * can go on using it. The window functions read sheet_box and aoi_extent from the state, so the
 * box has to be set for a sheet before that sheet is windowed.
 */
#include "hostblocks/blocks.hpp"

#include <algorithm>
#include <string>

#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "common/text.hpp"

namespace vorn {

namespace {

constexpr int16_t kTargetZone = 15;

// Whole-metre sheet edges and areas (KELPAN's) are written as such; real
// sheet edges keep one decimal.
void write_window_coordinates(RunState& state, double top, double bottom, double left,
                              double right) {
  // The rounding is half to even, so an edge at 500000.5 is written as 500000 and one at 500001.5
  // as 500002.
  if (state.profile.whole_metre_windows) {
    script_line(state, "Top Y coordinate: " + int_field(round_half_even(top)));
    script_line(state, "Bottom Y coordinate: " + int_field(round_half_even(bottom)));
    script_line(state, "Left X coordinate: " + int_field(round_half_even(left)));
    script_line(state, "Right X coordinate: " + int_field(round_half_even(right)));
  } else {
    script_line(state, "Top Y coordinate: " + fixed(top, 8, 1));
    script_line(state, "Bottom Y coordinate: " + fixed(bottom, 9, 1));
    script_line(state, "Left X coordinate: " + fixed(left, 8, 1));
    script_line(state, "Right X coordinate: " + fixed(right, 9, 1));
  }
}

}  // namespace

// The erase has to come before the rename, because the rename hands out the very name that the
// erase frees. The source must have been made by an earlier block, or the target is lost with
// nothing to replace it.
void erase_and_rename(RunState& state, std::string_view target, std::string_view source) {
  Path60 to = target;
  Path60 from = source;
  script_line(state, "Command: erase");
  script_line(state, "File: " + to.str());
  script_line(state, "Command: rename");
  script_line(state, "Old file: " + from.str());
  script_line(state, "New file: " + to.str());
}

void project_to_zone_15(RunState& state, std::string_view raster) {
  script_line(state, "Command: proj");
  script_line(state, "Old file: " + std::string(raster));
  script_line(state, "UTM zone of old file: " + std::to_string(state.sheet_zone));
  // Written without an extension; the host adds .vrn to such a name, which is why the rename below
  // asks for tmp$zone.vrn.
  script_line(state, "New file: tmp$zone");
  script_line(state, "Description:");
  script_line(state, "UTM zone of new file: 15");
  erase_and_rename(state, raster, "tmp$zone.vrn");
  // Set after the block is written, since the old zone is read from the same field above. The
  // caller sets sheet_zone again for the next sheet if its zone differs.
  state.sheet_zone = kTargetZone;
}

bool sheet_inside_area(const RunState& state) {
  const AoiExtent& a = state.aoi_extent;
  const SheetBox& s = state.sheet_box;
  return a.y_max >= s.north && a.y_min <= s.south && a.x_min <= s.west && a.x_max >= s.east;
}

void window_current_sheet(RunState& state, std::string_view raster) {
  // A sheet wholly inside the area keeps its raster as imported; an
  // erase-and-rename without the window before it would delete the sheet.
  if (sheet_inside_area(state)) return;
  // Removes a leftover window at once, while the commands below are only written to the script.
  delete_file("tmp$wind.vrn");
  const AoiExtent& a = state.aoi_extent;
  const SheetBox& s = state.sheet_box;
  // The inner edge wins on each side: an area from 500000 to 510000 and a sheet from 495000 to
  // 505000 give left 500000 and right 505000.
  double left = std::max(static_cast<double>(a.x_min), s.west);
  double bottom = std::max(static_cast<double>(a.y_min), s.south);
  double right = std::min(static_cast<double>(a.x_max), s.east);
  double top = std::min(static_cast<double>(a.y_max), s.north);
  script_line(state, "Command: wind");
  script_line(state, "Window VORN or DGT file: E");
  script_line(state, "Old file: " + std::string(raster));
  script_line(state, "Use Row/column or X/Y coordinates: X");
  write_window_coordinates(state, top, bottom, left, right);
  script_line(state, "New file: tmp$wind.VRN");
  script_line(state, state.profile.window_description);
  erase_and_rename(state, raster, "tmp$wind.vrn");
}

void window_sheets(RunState& state, const std::function<void(int16_t)>& compute_sheet_box) {
  // At a sheet_count of 32767 the increment wraps to a negative number, and i > 0 then ends the
  // loop.
  for (int16_t i = 1; i <= state.sheet_count && i > 0; ++i) {
    compute_sheet_box(i);
    window_current_sheet(state, temp_raster_name(i));
  }
}

void fill_output(RunState& state) {
  script_line(state, "Command: FILL");
  script_line(state, "Old file: " + state.output_name);
  script_line(state, "New file: tmp$fill");
  script_line(state, "Description:");
  script_line(state, "Fill option: 1");
  script_line(state, "Maximum gap to fill: 5");
  script_line(state, "Command: HEAD tmp$fill,1,1,,,,,,,,");
  erase_and_rename(state, state.output_name, "tmp$fill.vrn");
}

}  // namespace vorn
