// The buffer of a mask made from its runs of cells against buffer's search
// of every gap cell: the same cells for every shape, radius and direction,
// however the rows are asked for; and the runs refused where the data cells
// hold more than one value.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ops/raster_ops.hpp"
#include "host/script/command_error.hpp"

namespace vorn::host {
namespace {

constexpr uint8_t kOff = 255;

// A rows x columns raster whose cell (i, j) holds `value` where inside(i, j).
Raster mask(int32_t rows, int32_t columns, const std::function<bool(int32_t, int32_t)>& inside,
            uint8_t value = 1, uint8_t offsite = kOff) {
  Raster r = make_raster(rows, columns, 1, rows * 2 - 1, 2, 2);
  r.offsite = offsite;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) r.at(i, j) = inside(i, j) ? value : offsite;
  return r;
}

// The cells BufferOfRuns makes, asked for in uneven bands of rows.
std::vector<uint8_t> from_runs(const Raster& source, int radius, int direction,
                               const MaskRows& rows = {}) {
  std::optional<RowRuns> runs = single_value_runs(source, rows);
  if (!runs) return {};
  const BufferOfRuns made(std::make_shared<const RowRuns>(std::move(*runs)), radius, direction);
  std::vector<uint8_t> cells(source.cell_count());
  const auto columns = static_cast<size_t>(source.columns);
  int32_t step = 1;
  for (int32_t first = 0; first < source.rows; first += step, step = step * 3 % 17 + 1) {
    const int32_t end = std::min(source.rows, first + step);
    made(first, end, cells.data() + static_cast<size_t>(first) * columns);
  }
  return cells;
}

size_t differences(const std::vector<uint8_t>& a, const CellStore& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t k = 0; k < a.size(); ++k) n += a[k] != b[k];
  return n;
}

struct Shape {
  const char* what;
  Raster raster;
};

std::vector<Shape> shapes() {
  return {
      {"a ring with a hole and an island", mask(70, 90,
                                                [](int32_t i, int32_t j) {
                                                  const double d = std::hypot(i - 33.5, j - 41.2);
                                                  return d < 30 && (d > 17 || d < 6);
                                                })},
      {"a thin diagonal and a bar touching every edge", mask(61, 47,
                                                             [](int32_t i, int32_t j) {
                                                               return std::abs(i - j) <=
                                                                          (i % 5 == 0 ? 1 : 0) ||
                                                                      i == 0 || j == 46 ||
                                                                      i == 60 || (j == 0 && i > 30);
                                                             })},
      {"single cells in the corners and the middle",
       mask(40, 55,
            [](int32_t i, int32_t j) {
              return ((i == 0 || i == 39) && (j == 0 || j == 54)) || (i == 20 && j == 27);
            })},
      {"scattered dots",
       mask(50, 64, [](int32_t i, int32_t j) { return (i * 31 + j * 17) % 23 == 0; })},
      {"every cell", mask(12, 17, [](int32_t, int32_t) { return true; })},
      {"no cell", mask(12, 17, [](int32_t, int32_t) { return false; })},
      {"one row", mask(1, 80, [](int32_t, int32_t j) { return j % 19 == 3; })},
      {"one column", mask(80, 1, [](int32_t i, int32_t) { return i % 23 == 5; })},
      {"offsite 0, cells 255",
       mask(
           45, 38, [](int32_t i, int32_t j) { return (i / 9 + j / 7) % 3 == 0; }, 255, 0)},
  };
}

TEST(BufferOfRuns, GivesTheCellsOfTheSearchForEveryShapeRadiusAndDirection) {
  for (const Shape& shape : shapes()) {
    for (int radius : {0, 1, 2, 3, 7, 26}) {
      for (int direction = 1; direction <= 15; ++direction) {
        SCOPED_TRACE(std::string(shape.what) + ", radius " + std::to_string(radius) +
                     ", direction " + std::to_string(direction));
        const Raster want = buffer(shape.raster, radius, direction);
        EXPECT_EQ(differences(from_runs(shape.raster, radius, direction), want.cells), 0u);
      }
    }
  }
}

TEST(BufferOfRuns, RowsMadeElsewhereGiveTheSameRuns) {
  const Raster source = shapes().front().raster;
  const auto columns = static_cast<size_t>(source.columns);
  const MaskRows rows = [&](int32_t first, int32_t end, uint8_t* out) {
    std::memcpy(out, source.cells.data() + static_cast<size_t>(first) * columns,
                static_cast<size_t>(end - first) * columns);
  };
  // Without cells: only the rows can tell.
  Raster header = header_copy(source);
  const Raster want = buffer(source, 5, 15);
  EXPECT_EQ(differences(from_runs(header, 5, 15, rows), want.cells), 0u);
}

TEST(BufferOfRuns, RefusesCellsOfMoreThanOneValue) {
  Raster two = mask(30, 30, [](int32_t i, int32_t j) { return (i + j) % 4 == 0; });
  EXPECT_TRUE(single_value_runs(two));
  two.at(29, 29) = 2;  // the last cell differs
  EXPECT_FALSE(single_value_runs(two));
  two.at(29, 29) = kOff;
  two.at(0, 0) = 7;  // the first cell differs
  EXPECT_FALSE(single_value_runs(two));
}

// Guards: rows made for the scan (a waiting clip's) that hold a second value
// are refused after the first rows with data cells, before every core has
// made a band of its own (the fallback makes them all again).
TEST(BufferOfRuns, RowsOfMoreThanOneValueAreRefusedAfterTheirFirstDataRows) {
  struct Case {
    const char* what;
    int32_t first_data_row;
  };
  const Case cases[] = {{"data from the first row", 0}, {"data from row 40", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 2,000 x 2,000 cells: bands of a million cells on any number of cores.
    const Raster source =
        mask(2000, 2000, [&](int32_t i, int32_t) { return i >= c.first_data_row; });
    std::atomic<int32_t> made{0};
    const MaskRows rows = [&](int32_t first, int32_t end, uint8_t* out) {
      made += end - first;
      for (int32_t i = first; i < end; ++i)
        for (int32_t j = 0; j < 2000; ++j)
          out[static_cast<size_t>(i - first) * 2000 + static_cast<size_t>(j)] =
              i < c.first_data_row ? kOff : static_cast<uint8_t>(j % 3);
    };
    EXPECT_FALSE(single_value_runs(header_copy(source), rows));
    EXPECT_LE(made.load(), c.first_data_row + 40);
    // A mask made so is still read whole, each row once.
    made = 0;
    const MaskRows mask_rows = [&](int32_t first, int32_t end, uint8_t* out) {
      made += end - first;
      std::memcpy(out, source.cells.data() + static_cast<size_t>(first) * 2000,
                  static_cast<size_t>(end - first) * 2000);
    };
    const std::optional<RowRuns> runs = single_value_runs(header_copy(source), mask_rows);
    ASSERT_TRUE(runs);
    EXPECT_EQ(made.load(), 2000);
    EXPECT_EQ(runs->row_start.back(), static_cast<uint32_t>(2000 - c.first_data_row));
  }
}

TEST(BufferOfRuns, RefusesARadiusOrDirectionBufferRefuses) {
  auto runs = std::make_shared<const RowRuns>(*single_value_runs(shapes().front().raster));
  for (auto [radius, direction] : {std::pair{-1, 15}, {1001, 15}, {3, 0}, {3, 16}})
    EXPECT_THROW(BufferOfRuns(runs, radius, direction), CommandError) << radius << " " << direction;
}

}  // namespace
}  // namespace vorn::host
