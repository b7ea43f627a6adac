/*
 * Pins the naming rules of the sample sheets to worked values: quad base names, national sheet
 * names, state catalogue numbers and paths, with the ground cells and zones that belong to them.
 * The cases sit mostly at corners of the grid, at block edges and on both sides of the 96 W zone
 * boundary, where an index off by one changes the result. The state catalogue cases can be traced
 * through tashen's own number arithmetic too, so a change on one side shows up against the other.
 */
#include "sampledata/sheet_names.hpp"

#include <gtest/gtest.h>

namespace vorn::sample {
namespace {

// After "O" come the block's south latitude, "0", its east longitude and a two-digit cell number,
// counted eastward along rows from the block's north-west corner. Row 27, column 11 is the last
// row and first column of block 46/95: 7 x 8 + 1 = 57, giving O4609557.
struct QuadCase {
  int row, column;
  const char* base;
  int zone;
};

TEST(SampleSheetNames, QuadBaseNamesAndZones) {
  const QuadCase cases[] = {
      {1, 1, "O4909747", 14},    // north-west corner of the grid
      {1, 3, "O4909641", 14},    // western column of the 96 W block
      {4, 2, "O4809708", 14},    // first row of the 48 N block is its northern row
      {48, 63, "O4308937", 16},  // south-east corner of the grid
      {27, 10, "O4609664", 14},  // the sample area's north-west quad
      {27, 11, "O4609557", 15},  // ... and its north-east one, across 96 W
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(doq_base_name(c.row, c.column), c.base);
    EXPECT_EQ(doq_zone(c.base), c.zone);
  }
}

TEST(SampleSheetNames, GridCellsAndQuarters) {
  GeoCell first = grid_cell(1, 1);
  EXPECT_DOUBLE_EQ(first.north, 49.375);
  EXPECT_DOUBLE_EQ(first.south, 49.25);
  EXPECT_DOUBLE_EQ(first.west, -97.25);
  EXPECT_DOUBLE_EQ(first.east, -97.125);
  // Row 48 starts 47 cells below the first: 49.375 - 47 x 0.125 = 43.5.
  GeoCell last = grid_cell(48, 63);
  EXPECT_DOUBLE_EQ(last.north, 43.5);
  EXPECT_DOUBLE_EQ(last.west, -89.5);

  GeoCell se = quarter_cell(first, Quarter::se);
  EXPECT_DOUBLE_EQ(se.north, 49.3125);
  EXPECT_DOUBLE_EQ(se.south, 49.25);
  EXPECT_DOUBLE_EQ(se.west, -97.1875);
  EXPECT_DOUBLE_EQ(se.east, -97.125);
  // The two opposite quarters must meet at the cell's middle, 49.3125 N, 97.1875 W.
  GeoCell nw = quarter_cell(first, Quarter::nw);
  EXPECT_DOUBLE_EQ(nw.south, 49.3125);
  EXPECT_DOUBLE_EQ(nw.east, -97.1875);
}

TEST(SampleSheetNames, NationalSheetNames) {
  struct Case {
    GeoCell cell;
    const char* name;
    int zone;
  };
  // Cells are given as south, north, west, east. Letters count from the south and digits from the
  // east, so A1 is a block's south-east cell and H8 its north-west one.
  const Case cases[] = {
      {{44.0, 44.125, -93.125, -93.0}, "O44093A1", 15},
      {{44.875, 45.0, -94.0, -93.875}, "O44093H8", 15},
      {{46.0, 46.125, -96.125, -96.0}, "O46096A1", 14},
      {{45.875, 46.0, -96.0, -95.875}, "O45095H8", 15},
      {{43.0, 43.125, -89.125, -89.0}, "O43089A1", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(national_sheet_name(c.cell), c.name);
    EXPECT_EQ(national_sheet_zone(c.name), c.zone);
  }
}

TEST(SampleSheetNames, StateCataloguesByScale) {
  // The counts are 48 x 63, 13 x 9 and 7 x 4 sheets.
  EXPECT_EQ(state_catalogue(Scale::k24).size(), 3024u);
  EXPECT_EQ(state_catalogue(Scale::k100).size(), 117u);
  EXPECT_EQ(state_catalogue(Scale::k250).size(), 28u);

  struct Case {
    Scale scale;
    const char* number;
    GeoCell cell;
  };
  const Case cases[] = {
      {Scale::k24, "0101", {49.25, 49.375, -97.25, -97.125}},
      {Scale::k24, "4863", {43.375, 43.5, -89.5, -89.375}},
      {Scale::k100, "0302", {49.0, 49.5, -98.0, -97.0}},  // letter A: south half
      {Scale::k100, "0702", {48.5, 49.0, -98.0, -97.0}},  // letter E: north half
      {Scale::k250, "0310", {49.0, 50.0, -98.0, -96.0}},
      {Scale::k250, "5158", {43.0, 44.0, -92.0, -90.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // Without this flag a number absent from the catalogue would skip every comparison and pass.
    bool found = false;
    for (const auto& s : state_catalogue(c.scale)) {
      if (s.number != c.number) continue;
      found = true;
      EXPECT_DOUBLE_EQ(s.cell.south, c.cell.south);
      EXPECT_DOUBLE_EQ(s.cell.north, c.cell.north);
      EXPECT_DOUBLE_EQ(s.cell.west, c.cell.west);
      EXPECT_DOUBLE_EQ(s.cell.east, c.cell.east);
    }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(state_catalogue(Scale::k100).front().number, "0302");
  EXPECT_EQ(state_catalogue(Scale::k250).back().number, "5158");
}

TEST(SampleSheetNames, StateSheetPathsAndCellSizes) {
  // The digit in the file name falls as the scale's denominator grows: 3, 2, 1.
  EXPECT_EQ(state_sheet_path(Scale::k24, "0105"), "q024K/q0105/drgncim3.tif");
  EXPECT_EQ(state_sheet_path(Scale::k100, "0302"), "q100K/q0302/drgncim2.tif");
  EXPECT_EQ(state_sheet_path(Scale::k250, "0310"), "q250K/q0310/drgncim1.tif");
  EXPECT_DOUBLE_EQ(scale_cell_size(Scale::k24), 2.4384);
  EXPECT_DOUBLE_EQ(scale_cell_size(Scale::k100), 10.16);
  EXPECT_DOUBLE_EQ(scale_cell_size(Scale::k250), 25.4);
}

}  // namespace
}  // namespace vorn::sample
