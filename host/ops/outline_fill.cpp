/*
 * Paints rasters from polygon rings and records on each raster the rings, value and lattice used,
 * so that the cells can be made again later. That record is separate from the header, so painting
 * from it gives the same cells after the header's coordinates have been edited. Cells can be
 * painted at once, on first need, a few rows at a time, or anew on another raster's lattice.
 */
#include "host/ops/outline_fill.hpp"

#include <stdexcept>

#include "host/ops/polygon.hpp"

namespace vorn::host {

void fill_from_outline(Raster& raster, std::shared_ptr<const std::vector<Ring>> rings,
                       uint8_t value) {
  // The cells may start with any value because paint_rings writes each one.
  raster.cells.resize_for_overwrite(raster.cell_count());
  paint_rings(*rings, value, raster);
  attach_outline(raster, std::move(rings), value);
}

void attach_outline(Raster& raster, std::shared_ptr<const std::vector<Ring>> rings, uint8_t value) {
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

namespace {

PaintLattice lattice_of(const Outline& o, uint8_t offsite) {
  return PaintLattice{o.left_x, o.top_y, o.cell_width, o.cell_height, o.rows, o.columns, offsite};
}

}  // namespace

void paint_outline_rows(const Outline& o, uint8_t offsite, int32_t first_row, int32_t end_row,
                        uint8_t* out) {
  paint_ring_rows(*o.rings, o.value, lattice_of(o, offsite), first_row, end_row, out);
}

void paint_from_outline(Raster& raster, uint8_t offsite) {
  const Outline* o = raster.outline.get();
  // Only the size is compared: an edit may have moved the raster or changed its cell size, and the
  // outline still describes its cells.
  if (o == nullptr || o->rows != raster.rows || o->columns != raster.columns)
    throw std::logic_error("a raster to paint from its outline has no outline of its size");
  // The outline's own lattice, as fill_from_outline painted it.
  Raster on_lattice =
      make_raster_header(o->rows, o->columns, o->left_x, o->top_y, o->cell_width, o->cell_height);
  // The caller's offsite value is used, since the header's own may have been edited since.
  on_lattice.offsite = offsite;
  on_lattice.cells.resize_for_overwrite(on_lattice.cell_count());
  paint_rings(*o->rings, o->value, on_lattice);
  raster.cells = std::move(on_lattice.cells);
}

void put_unpainted_polygon(Workspace& workspace, std::string_view name, Raster raster) {
  // Both are taken before the raster is moved away. The row painter gets no raster, so it holds
  // the outline itself.
  const uint8_t offsite = raster.offsite;
  std::shared_ptr<const Outline> outline = raster.outline.shared();
  workspace.put_unpainted(
      name, std::move(raster), [offsite](Raster& r) { paint_from_outline(r, offsite); },
      [outline, offsite](int32_t first, int32_t end, uint8_t* out) {
        paint_outline_rows(*outline, offsite, first, end, out);
      });
}

bool refill_on_lattice(const Raster& raster, Raster& target) {
  // On failure target is left untouched; on success it shares the rings but records its own
  // lattice.
  const Outline* o = outline_of(raster);
  if (o == nullptr) return false;
  fill_from_outline(target, o->rings, o->value);
  return true;
}

}  // namespace vorn::host
