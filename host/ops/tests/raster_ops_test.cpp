// The raster operations on small hand-made rasters, cell by cell.
#include "host/ops/raster_ops.hpp"

#include <gtest/gtest.h>

#include "host/script/command.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/fixtures.hpp"

namespace vorn::host {
namespace {

using test::cells_of;
using test::grid;
using Rows = std::vector<std::string>;

// 4 x 4 cells of 1 m, outer edges west 100, north 204.
Raster sample() { return grid({"0123", "4567", "8901", "2345"}, 100.5, 203.5); }

struct WindowCase {
  const char* what;
  double top, bottom, left, right;
  Rows cells;
  int first_row, first_column;
};

TEST(WindowXY, KeepsWholeCellsWhoseCentresLieInside) {
  const WindowCase cases[] = {
      {"inside", 203, 201, 101, 103, {"56", "90"}, 2, 2},
      {"beyond the north-west corner, padded", 205, 202, 98, 101, {"XXX", "XX0", "XX4"}, 0, -1},
      {"centres on the west and north edges count", 203.5, 202.5, 100.5, 101.5, {"0"}, 1, 1},
      {"whole raster", 204, 200, 100, 104, {"0123", "4567", "8901", "2345"}, 1, 1},
  };
  for (const auto& c : cases) {
    Raster r = window_xy(sample(), c.top, c.bottom, c.left, c.right);
    EXPECT_EQ(cells_of(r), c.cells) << c.what;
    EXPECT_EQ(r.first_row, c.first_row) << c.what;
    EXPECT_EQ(r.first_column, c.first_column) << c.what;
    EXPECT_DOUBLE_EQ(r.cell_width, 1) << c.what;
  }
  Raster inside = window_xy(sample(), 203, 201, 101, 103);
  EXPECT_DOUBLE_EQ(inside.left_x, 101.5);
  EXPECT_DOUBLE_EQ(inside.top_y, 202.5);
  EXPECT_DOUBLE_EQ(inside.right_x, 102.5);
  EXPECT_DOUBLE_EQ(inside.bottom_y, 201.5);
}

// Windows by rows and columns of a raster large enough for several threads,
// against a cell-by-cell reference: inside, reaching beyond either corner, and
// wholly beside the source (all offsite).
TEST(WindowRowsColumns, LargeWindowsMatchACellByCellReference) {
  Raster source = make_raster(1500, 1700, 1000.5, 1999.5, 1, 1);
  for (size_t k = 0; k < source.cell_count(); ++k)
    source.cells[k] = static_cast<uint8_t>((k * 2654435761u) >> 25);
  struct Case {
    const char* what;
    long long first_row, last_row, first_column, last_column;
  } cases[] = {
      {"inside", 11, 1400, 7, 1650},
      {"beyond the north-west corner", -40, 1200, -300, 1500},
      {"beyond the south-east corner", 300, 1900, 200, 2100},
      {"beside the source", 1, 1500, 1800, 2900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Raster r =
        window_rows_columns(source, c.first_row, c.last_row, c.first_column, c.last_column);
    ASSERT_EQ(r.rows, c.last_row - c.first_row + 1);
    ASSERT_EQ(r.columns, c.last_column - c.first_column + 1);
    std::vector<uint8_t> expected;
    for (long long i = c.first_row; i <= c.last_row; ++i)
      for (long long j = c.first_column; j <= c.last_column; ++j) {
        const bool in = i >= 1 && i <= source.rows && j >= 1 && j <= source.columns;
        expected.push_back(in ? source.at(static_cast<int32_t>(i - 1), static_cast<int32_t>(j - 1))
                              : source.offsite);
      }
    EXPECT_TRUE(r.cells.to_vector() == expected);
  }
}

TEST(WindowXY, RefusesEmptyAndReversedBoxes) {
  EXPECT_THROW(window_xy(sample(), 203, 201, 100.6, 101.4), CommandError);  // no centre
  EXPECT_THROW(window_xy(sample(), 201, 203, 101, 103), CommandError);
  EXPECT_THROW(window_xy(sample(), 203, 201, 103, 101), CommandError);
}

TEST(WindowXY, RefusesResultsBeyond32767Cells) {
  try {
    window_xy(sample(), 203, 201, 0, 40000);
    FAIL() << "no error";
  } catch (const CommandError& e) {
    EXPECT_NE(std::string(e.what()).find("32767"), std::string::npos) << e.what();
  }
}

TEST(WindowRowsColumns, UsesRowNumbersAndPads) {
  Raster s = sample();
  EXPECT_EQ(cells_of(window_rows_columns(s, 2, 3, 1, 5)), (Rows{"4567X", "8901X"}));
  s.first_row = 10;  // numbers, not indices
  EXPECT_EQ(cells_of(window_rows_columns(s, 10, 10, 4, 4)), (Rows{"3"}));
  // Dropping the last column, as before an Erdas export.
  EXPECT_EQ(cells_of(window_rows_columns(sample(), 1, 4, 1, 3)),
            (Rows{"012", "456", "890", "234"}));
  EXPECT_THROW(window_rows_columns(s, 12, 11, 1, 1), CommandError);
}

// Regression: 1 / 0.33333333 is 3.00000003; the cells must be 3 m exactly, or
// the result drifts off the whole-metre lattice over thousands of cells.
TEST(Rescale, EightDecimalFactorsGiveWholeMicrometreCells) {
  Raster r = rescale(sample(), 0.33333333, 0.33333333, Resampling::nearest);
  EXPECT_EQ(r.cell_width, 3.0);
  EXPECT_EQ(r.cell_height, 3.0);
}

TEST(Rescale, NearestTakesTheCellUnderTheCentreAndKeepsTheCorner) {
  Raster r = rescale(sample(), 0.5, 0.5, Resampling::nearest);
  EXPECT_EQ(cells_of(r), (Rows{"57", "35"}));
  EXPECT_DOUBLE_EQ(r.cell_width, 2);
  EXPECT_DOUBLE_EQ(r.north_edge(), 204);
  EXPECT_DOUBLE_EQ(r.west_edge(), 100);
  EXPECT_DOUBLE_EQ(r.top_y, 203);

  EXPECT_EQ(cells_of(rescale(grid({"01", "23"}, 0.5, 1.5), 2, 2, Resampling::nearest)),
            (Rows{"0011", "0011", "2233", "2233"}));
  // An odd count rounds up; the new cell whose centre lies beyond is offsite.
  EXPECT_EQ(cells_of(rescale(grid({"012", "345", "678"}, 0.5, 2.5), 0.5, 0.5, Resampling::nearest)),
            (Rows{"4X", "XX"}));
  // Rows and columns scale separately.
  EXPECT_EQ(cells_of(rescale(sample(), 1, 0.5, Resampling::nearest)),
            (Rows{"13", "57", "91", "35"}));
}

TEST(Rescale, BilinearWeighsTheFourNearestCentres) {
  EXPECT_EQ(cells_of(rescale(grid({"04", "48"}, 0.5, 1.5), 2, 2, Resampling::bilinear)),
            (Rows{"0134", "1245", "3467", "4578"}));
  // Offsite neighbours carry no weight; cells over offsite stay offsite.
  EXPECT_EQ(cells_of(rescale(grid({"4X", "XX"}, 0.5, 1.5), 2, 2, Resampling::bilinear)),
            (Rows{"44XX", "44XX", "XXXX", "XXXX"}));
}

TEST(Rescale, RefusesBadFactorsAndHugeResults) {
  EXPECT_THROW(rescale(sample(), 0, 1, Resampling::nearest), CommandError);
  EXPECT_THROW(rescale(sample(), -1, 1, Resampling::nearest), CommandError);
  EXPECT_THROW(rescale(sample(), 10000, 1, Resampling::nearest), CommandError);
}

TEST(Stretch, MapsLowestAndHighestDataValuesOntoTheLevels) {
  Raster s = grid({"2X", "46"}, 0.5, 1.5);
  Raster r = stretch(s, 0, 254);
  EXPECT_EQ(r.cells, (std::vector<uint8_t>{0, 255, 127, 254}));
  EXPECT_EQ(stretch(grid({"3X", "33"}, 0.5, 1.5), 10, 20).cells,
            (std::vector<uint8_t>{10, 255, 10, 10}));
  EXPECT_EQ(stretch(grid({"XX"}, 0.5, 0.5), 0, 254).cells, (std::vector<uint8_t>{255, 255}));
  EXPECT_THROW(stretch(s, 0, 256), CommandError);
}

TEST(FillGaps, ShortRunsBetweenDataTakeTheNearerEnd) {
  struct Case {
    const char* what;
    Rows source;
    int gap;
    Rows expected;
  };
  const Case cases[] = {
      {"gap of two filled, gap of four left", {"1XX2XXXX3"}, 2, {"1122XXXX3"}},
      {"ties go west; open ends stay", {"XX1X2XX"}, 5, {"XX112XX"}},
      {"odd gap", {"1XXX5"}, 3, {"11155"}},
      {"rows, then columns", {"1X3", "XXX", "5X7"}, 1, {"113", "113", "557"}},
      {"zero fills nothing", {"1X3"}, 0, {"1X3"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cells_of(fill_gaps(grid(c.source, 0.5, 0.5), c.gap)), c.expected) << c.what;
}

TEST(Buffer, GrowsDataByTheRadiusInTheGivenDirections) {
  Rows dot = {"XXXXX", "XXXXX", "XX1XX", "XXXXX", "XXXXX"};
  EXPECT_EQ(cells_of(buffer(grid(dot, 0.5, 4.5), 1, 15)),
            (Rows{"XXXXX", "XX1XX", "X111X", "XX1XX", "XXXXX"}));
  EXPECT_EQ(cells_of(buffer(grid(dot, 0.5, 4.5), 2, 15)),
            (Rows{"XX1XX", "X111X", "11111", "X111X", "XX1XX"}));
  EXPECT_EQ(cells_of(buffer(grid(dot, 0.5, 4.5), 2, 4)),
            (Rows{"XXXXX", "XXXXX", "XX1XX", "XX1XX", "XX1XX"}));
  // Each cell takes its nearest data value; a tie goes to the first in row order.
  EXPECT_EQ(cells_of(buffer(grid({"1XXX2"}, 0.5, 0.5), 2, 15)), (Rows{"11122"}));
  EXPECT_THROW(buffer(grid(dot, 0.5, 4.5), 1, 0), CommandError);
}

TEST(Clip, KeepsCellsWhereTheClipFileHoldsTheValue) {
  Raster s = grid({"123", "456"}, 0.5, 1.5);
  EXPECT_EQ(cells_of(clip(s, grid({"1X1", "X11"}, 0.5, 1.5), 1)), (Rows{"1X3", "X56"}));
  // A coarser clip file, covering only the first two rows.
  Raster s3 = grid({"1234", "5678", "9012"}, 100.5, 201.5);
  Raster mask = grid({"10"}, 101, 201, 2);
  EXPECT_EQ(cells_of(clip(s3, mask, 1)), (Rows{"12XX", "56XX", "XXXX"}));
  // An offsite clip cell never matches, even when the clip value is the offsite value.
  EXPECT_EQ(cells_of(clip(s, grid({"XXX", "XXX"}, 0.5, 1.5), 255)), (Rows{"XXX", "XXX"}));
  Raster other_zone = mask;
  other_zone.zone = 14;
  EXPECT_THROW(clip(s3, other_zone, 1), CommandError);
}

// The clip against a cell-by-cell reference on rasters large enough for
// several threads: a shared lattice shifted either way, a finer and a coarser
// clip file, and clip files reaching only partly over the source.
TEST(Clip, MatchesACellByCellReference) {
  struct Case {
    const char* what;
    int rows, columns;
    double left, top, cell;  // the clip file's first cell centre and cell size
  } cases[] = {
      {"shared lattice, shifted south-east", 900, 1300, 1010.5, 1989.5, 1},
      {"shared lattice, shifted north-west", 1100, 1250, 980.5, 2020.5, 1},
      {"coarser clip file", 500, 700, 1001, 1999, 2},
      {"finer clip file", 2100, 2300, 1000.25, 1999.75, 0.5},
      {"clip file inside the source", 300, 400, 1400.5, 1700.5, 1},
  };
  Raster source = make_raster(1200, 1600, 1000.5, 1999.5, 1, 1);
  for (size_t k = 0; k < source.cell_count(); ++k)
    source.cells[k] = static_cast<uint8_t>((k * 2654435761u) >> 24);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raster mask = make_raster(c.rows, c.columns, c.left, c.top, c.cell, c.cell);
    for (size_t k = 0; k < mask.cell_count(); ++k)
      mask.cells[k] = static_cast<uint8_t>(((k * 40503u) >> 9) % 3 == 0 ? 255 : (k / 7) % 3);
    for (int value : {1, 255}) {
      const std::vector<int32_t> rows = rows_under(mask, source);
      const std::vector<int32_t> columns = columns_under(mask, source);
      std::vector<uint8_t> expected(source.cell_count());
      for (int32_t i = 0; i < source.rows; ++i) {
        for (int32_t j = 0; j < source.columns; ++j) {
          const int32_t ci = rows[static_cast<size_t>(i)];
          const int32_t cj = columns[static_cast<size_t>(j)];
          const bool keep = value != mask.offsite && ci >= 0 && cj >= 0 && mask.at(ci, cj) == value;
          expected[static_cast<size_t>(i) * source.columns + j] =
              keep ? source.at(i, j) : source.offsite;
        }
      }
      const Raster r = clip(source, mask, value);
      EXPECT_TRUE(r.cells.to_vector() == expected) << "value " << value;
      EXPECT_EQ(r.rows, source.rows);
      EXPECT_EQ(r.left_x, source.left_x);
    }
  }
}

// A clip whose mask is painted on demand, against a mask far wider than the
// source (the whole area's under one sheet): the same cells as the clip by
// the painted mask, with the mask asked for a few rows at a time however
// large the band, so that no thread holds megabytes of mask rows.
TEST(Clip, MaskRowsWiderThanTheSourceComeInPieces) {
  struct Case {
    const char* what;
    int rows, columns;
    double left, top, cell;
  } cases[] = {
      {"shared lattice", 1300, 6000, 500.5, 2049.5, 1},
      {"finer mask", 2500, 6000, 500.25, 2049.75, 0.5},
      {"coarser mask", 700, 3000, 501, 2049, 2},
  };
  Raster source = make_raster(1200, 100, 1000.5, 1999.5, 1, 1);
  for (size_t k = 0; k < source.cell_count(); ++k)
    source.cells[k] = static_cast<uint8_t>((k * 2654435761u) >> 24);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raster mask = make_raster(c.rows, c.columns, c.left, c.top, c.cell, c.cell);
    for (size_t k = 0; k < mask.cell_count(); ++k)
      mask.cells[k] = static_cast<uint8_t>(((k * 40503u) >> 9) % 3 == 0 ? 255 : (k / 7) % 3);
    const auto mask_columns = static_cast<size_t>(mask.columns);
    size_t largest = 0;
    const MaskRows rows = [&](int32_t first, int32_t end, uint8_t* out) {
      const size_t count = static_cast<size_t>(end - first) * mask_columns;
      largest = std::max(largest, count);
      std::copy_n(mask.cells.data() + static_cast<size_t>(first) * mask_columns, count, out);
    };
    const Raster expected = clip(source, mask, 1);
    const Raster header = header_copy(mask);
    const ClipRows by_rows(source, header, 1, rows);
    std::vector<uint8_t> made(source.cell_count());
    by_rows(source.cells.data(), 0, source.rows, made.data());
    EXPECT_TRUE(made == expected.cells.to_vector());
    EXPECT_LE(largest, (size_t{1} << 20) + mask_columns);
    EXPECT_GT(largest, 0u);
  }
}

TEST(Align, MovesTheRasterOntoTheBaseLattice) {
  Raster base = grid({"00"}, 0.5, 9.5);         // lattice: whole metres
  Raster off = grid({"123", "456"}, 2.6, 7.1);  // outer edges west 2.1, north 7.6
  Raster r = align_to(base, off);
  EXPECT_EQ(cells_of(r), (Rows{"123", "456"}));
  EXPECT_DOUBLE_EQ(r.left_x, 2.5);
  EXPECT_DOUBLE_EQ(r.top_y, 7.5);
  EXPECT_EQ(r.first_row, 3);  // rows numbered as the base's
  // Onto a coarser lattice: nearest neighbour, never averaging palette indices.
  Raster coarse = grid({"0"}, 101, 199, 2);
  EXPECT_EQ(cells_of(align_to(coarse, grid({"0123", "4567", "8901", "2345"}, 101.5, 198.5))),
            (Rows{"02", "80"}));
  Raster other_zone = off;
  other_zone.zone = 14;
  EXPECT_THROW(align_to(base, other_zone), CommandError);
  // A raster made from a vector file knows no datum: it takes the base's.
  Raster other_datum = off;
  other_datum.datum = Datum::nad27;
  EXPECT_EQ(align_to(base, other_datum).datum, Datum::nad83);
}

TEST(Mosaic, FirstFileWithDataWinsOnTheUnionGrid) {
  Raster base = grid({"11", "1X"}, 0.5, 1.5);
  Raster north_east = grid({"22", "22"}, 1.5, 2.5);
  Raster r = mosaic({&base, &north_east});
  EXPECT_EQ(cells_of(r), (Rows{"X22", "112", "1XX"}));
  EXPECT_DOUBLE_EQ(r.left_x, 0.5);
  EXPECT_DOUBLE_EQ(r.top_y, 2.5);
  Raster east = grid({"22", "22"}, 1.5, 1.5);
  EXPECT_EQ(cells_of(mosaic({&base, &east})), (Rows{"112", "122"}));
  // The order decides: the overlay first.
  EXPECT_EQ(cells_of(mosaic({&east, &base})), (Rows{"122", "122"}));
  Raster other_zone = east;
  other_zone.zone = 16;
  EXPECT_THROW(mosaic({&base, &other_zone}), CommandError);
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

TEST(SameHeader, KeepsEveryValueButTheCells) {
  Raster r = make_raster(2, 3, 100.5, 200.5, 1, 1);
  r.first_row = 7;
  r.first_column = 9;
  r.offsite = 3;
  r.zone = 14;
  r.datum = Datum::nad27;
  r.short_northings = true;
  r.frame_known = false;
  r.description = "described";
  r.map_code = 6553;
  r.palette = {{1, 2, 3}};
  const Raster h = same_header(r);
  EXPECT_EQ(encode_vorn_header(h), encode_vorn_header(r));
  EXPECT_EQ(h.cells.size(), r.cells.size());
  EXPECT_EQ(h.frame_known, r.frame_known);
  EXPECT_EQ(h.short_northings, r.short_northings);
  ASSERT_EQ(h.palette.size(), 1u);
  EXPECT_EQ(h.palette[0].blue, 3);
}

}  // namespace
}  // namespace vorn::host
