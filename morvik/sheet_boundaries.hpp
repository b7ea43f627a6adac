#pragma once
// Clipping every sheet to its own 7.5-minute cell: the cell's ring as a point
// file, its import as a DGT by the host, the relabelled copy, and the trim
// blocks of the main image script.
#include <string>

#include "common/run_state.hpp"
#include "morvik/morvik_state.hpp"

namespace vorn::morvik {

// One point-file line: easting in 8 columns, a blank, northing in 9 columns,
// a blank and the ID digit 1 (1 decimal each).
std::string point_file_line(const Corner& corner);
// The five lines of a sheet's ring: the four corners closed on the first.
std::string point_file_text(const SheetCorners& corners);

// Writes pnt$n.pnt and the point-import script ("Command: Q"), runs the host,
// then relabels each dgt$n.dgt into dgt$$n.dgt.
void make_sheet_boundaries(MorvikState& state);
// For every sheet: rasterise dgt$$n.dgt, align it to t$n, clip t$n with it.
void write_sheet_trims(MorvikState& state);

}  // namespace vorn::morvik
