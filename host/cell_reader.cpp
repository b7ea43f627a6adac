/*
 * Fills the array by giving each block of rows its own file range and destination.
 */
#include "host/cell_reader.hpp"

#include "host/parallel.hpp"
#include "platform/file.hpp"

namespace vorn::host {

void read_cells(std::string_view dos_name, long long offset, uint8_t* cells, int32_t rows,
                size_t columns) {
  for_row_blocks(rows, columns, [&](int32_t first, int32_t end) {
    File part = File::open(dos_name, File::Mode::read);
    // Widened before multiplying: row 50000 of 50000 columns lies past 32 bits.
    part.seek(offset + static_cast<long long>(first) * static_cast<long long>(columns));
    part.read_exact(cells + static_cast<size_t>(first) * columns,
                    static_cast<size_t>(end - first) * columns);
  });
}

}  // namespace vorn::host
