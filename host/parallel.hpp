#pragma once
// Splits the rows of a raster operation across threads. Small jobs run on the
// calling thread; `body(first, end)` must only write rows in [first, end).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vorn::host {

void for_row_blocks(int32_t rows, size_t cells_per_row,
                    const std::function<void(int32_t first, int32_t end)>& body);

}  // namespace vorn::host
