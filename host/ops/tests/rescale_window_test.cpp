// A window of a rescaled raster made alone holds the same header and cells
// as the window cut out of the whole rescaled raster.
#include <gtest/gtest.h>

#include "host/ops/raster_ops.hpp"
#include "host/store/cell_store.hpp"

namespace vorn::host {
namespace {

// Marker cells of 255 lie where i * 3 + j divides by 11, and the other values stay within 0 to
// 249, so the two never mix: cell (0, 0) is 255, (0, 1) is 5 and (1, 8) is 255 again.
Raster varied(int32_t rows, int32_t columns) {
  Raster r = make_raster(rows, columns, 500000.5, 4900000.5, 1, 1);
  r.description = "source";
  r.map_code = 7;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      r.at(i, j) = (i * 3 + j) % 11 == 0 ? 255 : static_cast<uint8_t>((i * 7 + j * 5) % 250);
  return r;
}

void expect_same_raster(const Raster& a, const Raster& b) {
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(a.first_row, b.first_row);
  EXPECT_EQ(a.first_column, b.first_column);
  EXPECT_EQ(a.top_y, b.top_y);
  EXPECT_EQ(a.left_x, b.left_x);
  EXPECT_EQ(a.bottom_y, b.bottom_y);
  EXPECT_EQ(a.right_x, b.right_x);
  EXPECT_EQ(a.cell_width, b.cell_width);
  EXPECT_EQ(a.cell_height, b.cell_height);
  EXPECT_EQ(a.offsite, b.offsite);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.map_code, b.map_code);
  // An ASSERT, since the loop below reads both arrays up to a's count; on a mismatch it leaves
  // this helper before b could be read past its end.
  ASSERT_EQ(a.cell_count(), b.cell_count());
  // Differing cells are counted, so a bad window gives one failure and not one per cell.
  size_t differ = 0;
  for (size_t k = 0; k < a.cell_count(); ++k) differ += a.cells.data()[k] != b.cells.data()[k];
  EXPECT_EQ(differ, 0u) << "cells differ";
}

TEST(RescaleWindow, HoldsTheCellsOfTheWholeResultsWindow) {
  struct Factors {
    double row, column;
  };
  const Factors factors[] = {{0.5, 0.5}, {2, 2}, {1, 1}, {0.33333333, 0.75}, {1.5, 0.4}};
  struct Window {
    const char* what;
    CellRange rows, columns;
  };
  // Ranges include both ends and count from 0 in the rescaled raster. At factors 2 x 2 the 23 x 29
  // source gives about 46 x 58 cells, so rows 80 to 90 miss even the largest result.
  const Window windows[] = {
      {"inside", {3, 9}, {2, 11}},
      {"one cell", {0, 0}, {0, 0}},
      {"beyond every edge", {-4, 60}, {-3, 70}},
      {"across the south-east corner", {10, 40}, {12, 50}},
      {"wholly outside", {80, 90}, {1, 4}},
  };
  const Raster source = varied(23, 29);
  for (Resampling method : {Resampling::nearest, Resampling::bilinear})
    for (const Factors& f : factors)
      for (const Window& w : windows) {
        SCOPED_TRACE(std::string(method == Resampling::nearest ? "nearest " : "bilinear ") +
                     std::to_string(f.row) + " x " + std::to_string(f.column) + ", " + w.what);
        const Raster whole = rescale(source, f.row, f.column, method);
        // The header has the full size but no cells, so rescale_window must compute its cells from
        // the source.
        const Raster header = rescale_header(source, f.row, f.column);
        EXPECT_EQ(header.cell_count(), whole.cell_count());
        EXPECT_EQ(header.cells.size(), 0u);
        expect_same_raster(
            rescale_window(source, header, method, f.row, f.column, w.rows, w.columns),
            window_cells(whole, w.rows, w.columns));
      }
}

}  // namespace
}  // namespace vorn::host
