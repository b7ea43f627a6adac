#pragma once
// Rasterising a raster's outline (host/store/outline.hpp) onto its lattice.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/store/outline.hpp"

namespace vorn::host {

// Fills `raster` (header and cells of any value) from the rings: `value`
// inside, offsite elsewhere, and attaches the outline.
void fill_from_outline(Raster& raster, std::shared_ptr<const std::vector<Ring>> rings,
                       uint8_t value);

// `raster`'s outline refilled on the lattice of `target` (a header; its cells
// are replaced). False when `raster` has no usable outline.
bool refill_on_lattice(const Raster& raster, Raster& target);

}  // namespace vorn::host
