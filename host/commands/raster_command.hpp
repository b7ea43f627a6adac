#pragma once
// The raster command: a DGT polygon file to cells of its label value.
#include "host/io/dgt_file.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/script/command.hpp"
#include "host/store/raster.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

// Cells whose centres lie inside the polygon (even-odd over all its rings)
// take its label value, on the lattice of multiples of `cell` metres covering
// the polygon; other cells are offsite. Throws CommandError for a file
// without line records, without a label, or with a label that is no cell
// value (1 to 254).
Raster rasterize_dgt(const DgtFile& file, double cell, std::string_view name);
// The same raster with its outline attached and its cells not painted, for
// Workspace::put_unpainted.
Raster rasterize_dgt_unpainted(const DgtFile& file, double cell, std::string_view name);

void raster_command(CommandContext& ctx);

}  // namespace vorn::host
