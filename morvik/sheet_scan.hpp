#pragma once
// Finding the sheets on the CD and the import block of every kept sheet.
#include "morvik/morvik_state.hpp"

namespace vorn::morvik {

// Lists <drive>:\DATA\O*.TIF, then P*.TIF, and keeps every sheet that
// intersects aoi_extent in quad_table, in that order. A 202nd intersecting
// sheet stops the run with a message naming the table's limit.
void scan_sheets(MorvikState& state);
// The import block of each kept sheet as t$i.vrn, followed by the change to
// zone 15 where the sheet lies in another zone.
void write_sheet_imports(MorvikState& state);
// Entry i (1-based) of quad_table.
const QuadName& quad_entry(const MorvikState& state, int16_t i);

}  // namespace vorn::morvik
