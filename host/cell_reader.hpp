#pragma once
// Reading the cells of a large image file in bands of rows, several bands at
// once, each through its own handle on the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorn::host {

// Reads rows x columns bytes starting `offset` bytes into the file into
// `cells`. A short file or a read error throws RuntimeError (disk read error).
void read_cells(std::string_view dos_name, long long offset, uint8_t* cells, int32_t rows,
                size_t columns);

}  // namespace vorn::host
