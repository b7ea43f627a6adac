#pragma once
// TASHEN's differences in the shared library.
#include "common/tool_profile.hpp"

namespace vorn::tashen {

inline constexpr SheetFileName kSheetFiles[] = {
    {"t$", ".vrn"},   {"tmp$dgt", ""},  {"dgt$", ".dgt"}, {"dgt$$", ".dgt"},
    {"pnt$", ".dgt"}, {"pnt$", ".pnt"}, {"cnt$", ".cnt"}, {"t$", ".clr"}};
// TASHEN runs no zone change: no tmp$zone.vrn among its temporaries.
inline constexpr const char* kFixedTemporaries[] = {"tmp$rast.vrn", "tmp$clip.vrn", "tmp$wind.vrn",
                                                    "tmp$$win.vrn", "tmp$fill.vrn", "tmp$buff.vrn",
                                                    "tmp$dgt.dgt",  "tmp$dgt.pnt",  "basefile.vrn"};

inline constexpr ToolProfile profile{
    .enter_prompt_ends_line = false,
    .missing_boundary_stop = StopForm::enter_wait,
    .missing_host_hints = true,
    .missing_host_stop = StopForm::at_once,
    .sheet_files = kSheetFiles,
    .fixed_temporaries = kFixedTemporaries,
    .result_always_tiff = true,
    .keeps_converted_dgt = true,
    .boundary_raster_made_first = false,
    // Above this height in cells the host cannot rasterise the shape polygon.
    .shape_clip_height_limit = 38600,
    .color_table = ColorTable::drg,
    .announces_color_file = false,
    .export_color_by_path = true,
    .whole_metre_windows = false,
    .window_description = "Description:",
    .align_order = AlignOrder::edit_all_then_align,
};

}  // namespace vorn::tashen
