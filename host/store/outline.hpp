#pragma once
// The polygon a raster was rasterised from. While the raster keeps the cells
// and the lattice they were made on, the outline stands for them: aligning,
// rescaling or clipping onto another lattice rasterises the outline again
// there, so the edge falls where the polygon lies on that lattice instead of
// moving by up to half a cell with the nearest cell.
// In a VORN file the outline follows the cells:
//   "VRNOUTL1", value (1 byte), 3 zero bytes, the lattice (left_x, top_y,
//   cell width, cell height as doubles; rows, columns as int32), the ring
//   count (uint32), then per ring its vertex count (uint32) and x, y doubles.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/store/raster.hpp"
#include "host/store/rings.hpp"

namespace vorn::host {

struct Outline {
  std::shared_ptr<const std::vector<Ring>> rings;  // filled by the even-odd rule
  uint8_t value = 1;                               // the cells inside; those outside are offsite
  // The lattice the cells were made on.
  double left_x = 0;
  double top_y = 0;
  double cell_width = 0;
  double cell_height = 0;
  int32_t rows = 0;
  int32_t columns = 0;
};

// The outline of a raster whose cells are still those made from it on its
// present lattice; nullptr otherwise.
const Outline* outline_of(const Raster& raster);

// The bytes that follow the cells in a VORN file; empty without an outline.
std::string encode_outline(const Raster& raster);
// Attaches the outline the bytes describe when they describe one made on
// `raster`'s lattice; anything else is ignored.
void attach_encoded_outline(Raster& raster, std::string_view bytes);

}  // namespace vorn::host
