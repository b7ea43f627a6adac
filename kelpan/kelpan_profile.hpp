/*
 * Constant settings that adapt the shared library to KELPAN; KelpanState hands them to its
 * RunState base when it is built.
 */
#pragma once
// KELPAN's differences in the shared library.
#include <limits>

#include "common/tool_profile.hpp"

namespace vorn::kelpan {

// The entry number goes between the two parts: entry 3 is t$3.vrn.
inline constexpr SheetFileName kSheetFiles[] = {{"t$", ".vrn"}};
// Names written by the steps belong here too, such as tmp$res.vrn, tmp$str.vrn and tmp$qq.lst.
inline constexpr const char* kFixedTemporaries[] = {
    "basefile.vrn", "tmp$rast.vrn", "tmp$resc.vrn", "tmp$clip.vrn", "tmp$wind.vrn", "tmp$buff.vrn",
    "tmp$zone.vrn", "tmp$str.vrn",  "tmp$res.vrn",  "tmp$dgt.dgt",  "tmp$qq.lst"};

// Designated initializers must follow the order in which ToolProfile declares its members, so a
// new setting has to go in at its declared place.
inline constexpr ToolProfile profile{
    .enter_prompt_ends_line = false,
    .missing_boundary_stop = StopForm::at_once,
    .missing_host_hints = true,
    .missing_host_stop = StopForm::at_once,
    .sheet_files = kSheetFiles,
    .fixed_temporaries = kFixedTemporaries,
    .result_always_tiff = false,
    .keeps_converted_dgt = false,
    .boundary_raster_made_first = true,
    // Not used: the boundary raster is made before the clip.
    .shape_clip_height_limit = std::numeric_limits<double>::infinity(),
    .color_table = ColorTable::grey_ramp,
    .announces_color_file = true,
    .export_color_by_path = false,
    .whole_metre_windows = true,
    .window_description = "Description: Created From window_quarter_quads Procedure",
    .align_order = AlignOrder::align_then_edit,
};

}  // namespace vorn::kelpan
