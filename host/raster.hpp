#pragma once
// The engine's raster: 8-bit cells row by row with the VORN header values.
// The alternate coordinates are those of the centres of the first and last
// rows and columns; a consistent raster has
//   top_y - bottom_y == (last_row - first_row) * cell_height
//   right_x - left_x == (last_column - first_column) * cell_width.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::host {

enum class Datum : uint8_t { nad27 = 27, nad83 = 83 };

struct Raster {
  int32_t rows = 0;
  int32_t columns = 0;
  int16_t first_row = 1;
  int16_t first_column = 1;
  double top_y = 0;     // northing of the centre of the first row
  double bottom_y = 0;  // northing of the centre of the last row
  double left_x = 0;    // easting of the centre of the first column
  double right_x = 0;   // easting of the centre of the last column
  double cell_width = 1;   // metres
  double cell_height = 1;  // metres
  uint8_t offsite = 255;   // value of cells nothing covers
  int16_t zone = 15;       // UTM zone
  Datum datum = Datum::nad83;
  // Northings shortened by 4,700,000 m (a false northing of -4,700,000 m).
  bool short_northings = false;
  std::string description;
  std::vector<uint8_t> cells;  // rows * columns, row 0 the northern row

  int16_t last_row() const { return static_cast<int16_t>(first_row + rows - 1); }
  int16_t last_column() const { return static_cast<int16_t>(first_column + columns - 1); }
  uint8_t& at(int32_t row, int32_t column) {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
  }
  uint8_t at(int32_t row, int32_t column) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
  }
  // Outer edges of the raster (half a cell beyond the centres).
  double north_edge() const { return top_y + cell_height / 2; }
  double west_edge() const { return left_x - cell_width / 2; }
};

// A new raster of the given size filled with offsite cells, its north-west
// cell centre at (left_x, top_y). Throws CommandError when it would exceed
// 32,767 rows or columns.
Raster make_raster(int32_t rows, int32_t columns, double left_x, double top_y, double cell_width,
                   double cell_height);

}  // namespace vorn::host
