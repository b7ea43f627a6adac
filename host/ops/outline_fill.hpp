#pragma once
// Rasterising a raster's outline (host/store/outline.hpp) onto its lattice.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/store/outline.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

// Fills `raster` (header and cells of any value) from the rings: `value`
// inside, offsite elsewhere, and attaches the outline.
void fill_from_outline(Raster& raster, std::shared_ptr<const std::vector<Ring>> rings,
                       uint8_t value);

// Attaches the outline of the rings on `raster`'s lattice without painting
// the cells: for a raster whose cells are painted when first needed
// (paint_from_outline), or read a few rows at a time (paint_outline_rows).
void attach_outline(Raster& raster, std::shared_ptr<const std::vector<Ring>> rings, uint8_t value);
// The cells `o` was made with on its own lattice, `offsite` outside: rows
// first_row .. end_row - 1 into `out`, on the calling thread.
void paint_outline_rows(const Outline& o, uint8_t offsite, int32_t first_row, int32_t end_row,
                        uint8_t* out);
// All of `raster`'s cells (sized here) painted from its outline on the
// outline's lattice, `offsite` outside: the cells fill_from_outline made
// there, whatever header edits came after.
void paint_from_outline(Raster& raster, uint8_t offsite);

// Puts a raster whose outline stands for its cells (header and outline, no
// cells), to be painted on the outline's lattice where a command reads them.
void put_unpainted_polygon(Workspace& workspace, std::string_view name, Raster raster);

// `raster`'s outline refilled on the lattice of `target` (a header; its cells
// are replaced). False when `raster` has no usable outline.
bool refill_on_lattice(const Raster& raster, Raster& target);

}  // namespace vorn::host
