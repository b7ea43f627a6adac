#include "host/raster.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <string>

#include "host/command.hpp"

namespace vorn::host {

void reserve_cells(std::vector<uint8_t>& cells, size_t count) {
  cells.clear();
  cells.reserve(count);
  // Large rasters in huge pages: a fresh 44 MB raster otherwise costs some
  // ten thousand page faults the first time its cells are written.
  constexpr size_t kHugePage = size_t{2} << 20;
  if (count < 4 * kHugePage) return;
  auto begin = reinterpret_cast<uintptr_t>(cells.data());
  uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (begin + count) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

Raster make_raster(int32_t rows, int32_t columns, double left_x, double top_y, double cell_width,
                   double cell_height) {
  if (rows < 1 || columns < 1)
    throw CommandError("the result would be empty (" + std::to_string(rows) + " x " +
                       std::to_string(columns) + " cells)");
  if (rows > kMaxRasterSide || columns > kMaxRasterSide)
    throw CommandError("the result would have " + std::to_string(rows) + " rows and " +
                       std::to_string(columns) + " columns, more than the 32767 allowed");
  if (!(cell_width > 0) || !(cell_height > 0)) throw CommandError("cell size must be positive");
  Raster r;
  r.rows = rows;
  r.columns = columns;
  r.cell_width = cell_width;
  r.cell_height = cell_height;
  r.left_x = left_x;
  r.top_y = top_y;
  r.right_x = left_x + (columns - 1) * cell_width;
  r.bottom_y = top_y - (rows - 1) * cell_height;
  reserve_cells(r.cells, r.cell_count());
  r.cells.assign(r.cell_count(), r.offsite);
  return r;
}

}  // namespace vorn::host
