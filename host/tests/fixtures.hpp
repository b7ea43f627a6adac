#pragma once
// Small hand-made rasters for the engine's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "host/store/raster.hpp"

namespace vorn::host::test {

// A raster from rows of cell values (X for offsite 255), its north-west cell
// centre at (left_x, top_y), square cells of `size` metres.
inline Raster grid(const std::vector<std::string>& rows, double left_x, double top_y,
                   double size = 1) {
  Raster r = make_raster(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()),
                         left_x, top_y, size, size);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j)
      r.at(static_cast<int32_t>(i), static_cast<int32_t>(j)) =
          rows[i][j] == 'X' ? 255 : static_cast<uint8_t>(rows[i][j] - '0');
  return r;
}

// The cells as rows of digits, X for 255 (values above 9 as '?').
inline std::vector<std::string> cells_of(const Raster& r) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < r.rows; ++i) {
    std::string line;
    for (int32_t j = 0; j < r.columns; ++j) {
      uint8_t v = r.at(i, j);
      line += v == 255 ? 'X' : v <= 9 ? static_cast<char>('0' + v) : '?';
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace vorn::host::test
