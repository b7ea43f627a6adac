#pragma once
// General script blocks: erase and rename, change of UTM zone, the X/Y window
// of the current sheet, the gap fill.
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// The host deletes `target` and gives `source` its name (both cut to 60 characters).
void erase_and_rename(RunState& state, std::string_view target, std::string_view source);
// The proj block for `raster` from sheet_zone to zone 15; sets sheet_zone to 15.
void project_to_zone_15(RunState& state, std::string_view raster);
// True when sheet_box lies wholly inside aoi_extent (equal edges count as inside).
bool sheet_inside_area(const RunState& state);
// The window of `raster` to the intersection of sheet_box and
// aoi_extent, in the tool's number format, then its erase and rename; nothing
// when the sheet lies wholly inside the area. KELPAN's window_quarter_quads
// and the DRG tools' window_sheets both end here.
void window_current_sheet(RunState& state, std::string_view raster);
// MORVIK and TASHEN: for sheets 1 to sheet_count, compute_sheet_box(i) sets
// sheet_box, then window_current_sheet of sheet i's temporary raster.
void window_sheets(RunState& state, const std::function<void(int16_t)>& compute_sheet_box);
void fill_output(RunState& state);

}  // namespace vorn
