#include "host/ops/outline_fill.hpp"

#include "host/ops/polygon.hpp"

namespace vorn::host {

void fill_from_outline(Raster& raster, std::shared_ptr<const std::vector<Ring>> rings,
                       uint8_t value) {
  raster.cells.resize_for_overwrite(raster.cell_count());
  paint_rings(*rings, value, raster);
  auto outline = std::make_shared<Outline>();
  outline->rings = std::move(rings);
  outline->value = value;
  outline->left_x = raster.left_x;
  outline->top_y = raster.top_y;
  outline->cell_width = raster.cell_width;
  outline->cell_height = raster.cell_height;
  outline->rows = raster.rows;
  outline->columns = raster.columns;
  raster.outline = OutlineRef(std::move(outline));
}

bool refill_on_lattice(const Raster& raster, Raster& target) {
  const Outline* o = outline_of(raster);
  if (o == nullptr) return false;
  fill_from_outline(target, o->rings, o->value);
  return true;
}

}  // namespace vorn::host
