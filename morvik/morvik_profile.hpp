/*
 * Constant settings that MorvikState hands to RunState, through which the shared code learns how
 * this tool behaves.
 */
#pragma once
// MORVIK's differences in the shared library.
#include <limits>

#include "common/tool_profile.hpp"

namespace vorn::morvik {

inline constexpr SheetFileName kSheetFiles[] = {
    {"t$", ".vrn"},   {"tmp$dgt", ""},  {"dgt$", ".dgt"}, {"dgt$$", ".dgt"},
    {"pnt$", ".dgt"}, {"pnt$", ".pnt"}, {"cnt$", ".cnt"}, {"t$", ".clr"}};
// Includes tmp$$win.vrn, which trim_odd_column creates; a renamed temporary has to be changed in
// both places.
inline constexpr const char* kFixedTemporaries[] = {
    "tmp$rast.vrn", "tmp$clip.vrn", "tmp$wind.vrn", "tmp$$win.vrn", "tmp$fill.vrn",
    "tmp$buff.vrn", "tmp$zone.vrn", "tmp$dgt.dgt",  "tmp$dgt.pnt",  "basefile.vrn"};

// Designated initialisers must follow the member order of ToolProfile. The infinite height limit
// is one that no finite height can exceed.
inline constexpr ToolProfile profile{
    .enter_prompt_ends_line = true,
    .missing_boundary_stop = StopForm::enter_wait,
    .missing_host_hints = false,
    .missing_host_stop = StopForm::enter_wait,
    .sheet_files = kSheetFiles,
    .fixed_temporaries = kFixedTemporaries,
    .result_always_tiff = false,
    .keeps_converted_dgt = true,
    .boundary_raster_made_first = false,
    .shape_clip_height_limit = std::numeric_limits<double>::infinity(),
    .color_table = ColorTable::drg,
    .announces_color_file = false,
    .export_color_by_path = true,
    .whole_metre_windows = false,
    .window_description = "Description:",
    .align_order = AlignOrder::edit_all_then_align,
};

}  // namespace vorn::morvik
