#pragma once
// The engine's raster: 8-bit cells row by row with the VORN header values.
// The alternate coordinates are those of the centres of the first and last
// rows and columns; a consistent raster has
//   top_y - bottom_y == (last_row - first_row) * cell_height
//   right_x - left_x == (last_column - first_column) * cell_width.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/store/cell_store.hpp"

namespace vorn::host {

enum class Datum : uint8_t { nad27 = 27, nad83 = 83 };

// One colour of an image's own palette, 0-255 per channel.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

struct Outline;

// The outline a raster's cells were made from (host/outline.hpp). It belongs
// to those very cells: a moved raster keeps it, a copy (whose cells the copier
// is about to change) starts without it.
class OutlineRef {
 public:
  OutlineRef() = default;
  explicit OutlineRef(std::shared_ptr<const Outline> outline) : outline_(std::move(outline)) {}
  OutlineRef(const OutlineRef&) {}
  OutlineRef& operator=(const OutlineRef& other) {
    if (this != &other) outline_.reset();  // a raster assigned to itself keeps its cells
    return *this;
  }
  OutlineRef(OutlineRef&&) noexcept = default;
  OutlineRef& operator=(OutlineRef&&) noexcept = default;
  const Outline* get() const { return outline_.get(); }
  std::shared_ptr<const Outline> shared() const { return outline_; }

 private:
  std::shared_ptr<const Outline> outline_;
};

struct Raster {
  int32_t rows = 0;
  int32_t columns = 0;
  int16_t first_row = 1;
  int16_t first_column = 1;
  double top_y = 0;        // northing of the centre of the first row
  double bottom_y = 0;     // northing of the centre of the last row
  double left_x = 0;       // easting of the centre of the first column
  double right_x = 0;      // easting of the centre of the last column
  double cell_width = 1;   // metres
  double cell_height = 1;  // metres
  uint8_t offsite = 255;   // value of cells nothing covers
  int16_t zone = 15;       // UTM zone
  Datum datum = Datum::nad83;
  // Northings shortened by 4,700,000 m (a false northing of -4,700,000 m).
  bool short_northings = false;
  // False for a raster rasterised from vector coordinates that name no zone
  // or datum of their own (DGT files, shapefiles without a UTM .prj): its
  // zone, datum and northing form are the defaults, not facts, and it may be
  // aligned to or clip a raster of any frame, taking that raster's frame.
  bool frame_known = true;
  std::string description;
  // The tenth field of a one-line head edit: a number the user attaches to
  // the raster; the engine keeps it and never interprets it.
  int16_t map_code = 0;
  CellStore cells;  // rows * columns, row 0 the northern row
  // The colours of the cell values as the imported image had them (index =
  // cell value); empty when it had none.
  std::vector<PaletteEntry> palette;
  // The polygon the cells were rasterised from, if they were.
  OutlineRef outline;

  int16_t last_row() const { return static_cast<int16_t>(first_row + rows - 1); }
  int16_t last_column() const { return static_cast<int16_t>(first_column + columns - 1); }
  uint8_t& at(int32_t row, int32_t column) {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column)];
  }
  uint8_t at(int32_t row, int32_t column) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column)];
  }
  // Outer edges of the raster (half a cell beyond the centres).
  double north_edge() const { return top_y + cell_height / 2; }
  double west_edge() const { return left_x - cell_width / 2; }
  double south_edge() const { return bottom_y - cell_height / 2; }
  double east_edge() const { return right_x + cell_width / 2; }
  size_t cell_count() const { return static_cast<size_t>(rows) * static_cast<size_t>(columns); }
};

// A raster like `like` in every value but its cells, which have room for
// `like`'s cells and no particular value.
Raster same_header(const Raster& like);
// The same without cells.
Raster header_copy(const Raster& like);
// The same, sharing `like`'s outline: for a header change of cells that stay,
// and so stay the polygon's.
Raster header_with_outline(const Raster& like);

// The largest number of rows or columns a raster may have (16-bit numbering).
inline constexpr int32_t kMaxRasterSide = 32767;

// A new raster of the given size filled with offsite cells, its north-west
// cell centre at (left_x, top_y). Throws CommandError when it would exceed
// 32,767 rows or columns.
Raster make_raster(int32_t rows, int32_t columns, double left_x, double top_y, double cell_width,
                   double cell_height);
// The same without cells, for a caller that brings its own.
Raster make_raster_header(int32_t rows, int32_t columns, double left_x, double top_y,
                          double cell_width, double cell_height);

}  // namespace vorn::host
