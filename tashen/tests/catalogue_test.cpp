// Sheet numbers, the three catalogues and the quadrangle codes.
#include "tashen/catalogue.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/errors.hpp"

namespace vorn::tashen {
namespace {

// The number is two digits of row, then two of column, so row 9, column 63 gives 0963. Without the
// zero, row 1, column 5 would lose its fixed width of four.
TEST(SheetNumber, RowsBelowTenGetALeadingZero) {
  EXPECT_EQ(sheet_number(1, 5), "0105");
  EXPECT_EQ(sheet_number(9, 63), "0963");
  EXPECT_EQ(sheet_number(10, 1), "1001");
  EXPECT_EQ(sheet_number(12, 5), "1205");
  EXPECT_EQ(sheet_number(51, 66), "5166");
}

struct CatalogueCase {
  const char* scale;
  size_t size;
  std::vector<std::string> first;  // the catalogue's first entries, in order
  const char* last;
};

// The sizes follow from the grid steps: 48 rows of 63 columns give 3024; rows 3 to 51 by 4 and
// columns 2 to 66 by 8 give 13 x 9 = 117; rows 3 to 51 by 8 and columns 10 to 58 by 16 give 7 x 4
// = 28.
TEST(SheetCatalogue, SizesAndLoopOrder) {
  const CatalogueCase cases[] = {
      {"024K", 3024, {"0101", "0102", "0103"}, "4863"},
      {"100K",
       117,
       {"0302", "0310", "0318", "0326", "0334", "0342", "0350", "0358", "0366", "0702"},
       "5166"},
      {"250K", 28, {"0310", "0326", "0342", "0358", "1110"}, "5158"},
  };
  for (const CatalogueCase& c : cases) {
    SCOPED_TRACE(c.scale);
    std::vector<std::string> numbers = sheet_catalogue(c.scale);
    // Stops here on a wrong size, because the indexing below relies on it.
    ASSERT_EQ(numbers.size(), c.size);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(numbers[i], c.first[i]);
    EXPECT_EQ(numbers.back(), c.last);
    // A set drops repeats, so an equal size proves that no sheet is listed twice.
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), c.size);
    for (const std::string& n : numbers) EXPECT_EQ(n.size(), 4u) << n;
  }
}

TEST(SheetCatalogue, TwentyFourKRowsRunNorthToSouthColumnsWestToEast) {
  std::vector<std::string> numbers = sheet_catalogue("024K");
  // Index 62 ends row 1 and 63 starts row 2; 9 * 63 = 567 is the first sheet of row 10.
  EXPECT_EQ(numbers[62], "0163");
  EXPECT_EQ(numbers[63], "0201");
  EXPECT_EQ(numbers[9 * 63], "1001");
}

TEST(SheetCatalogue, UnknownScaleHasNoSheets) {
  EXPECT_TRUE(sheet_catalogue("024k").empty());
  EXPECT_TRUE(sheet_catalogue("").empty());
  EXPECT_TRUE(sheet_catalogue("050K").empty());
}

// Letters run A to H northwards and digits 1 to 8 westwards within a one-degree block. Row 3 is A
// of block 49 and row 4 is H of block 48; columns 1 and 2 are the last two eighths of block 97, so
// column 3 starts block 96 at 8.
TEST(SheetNumberToCode, Table) {
  const struct {
    int16_t n;
    const char* code;
  } cases[] = {
      {101, "O49097C2"},   // north-west corner of the grid
      {4863, "O43089D4"},  // south-east corner
      {401, "O48097H2"},   // northernmost cell of its block
      {302, "O49097A1"},   // first 1:100,000 number
      {702, "O48097E1"},   // north half of its block
      {310, "O49096A1"},   // first 1:250,000 number
      {5158, "O43090A1"},  // last 1:250,000 number
      {1205, "O47096H6"},
      {103, "O49096C8"},  // first column of the next block east: westernmost eighth
      {5166, "O43089A1"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_number_to_code(c.n), c.code) << c.n;
}

TEST(SheetNumberToCode, EveryCatalogueCodeHasEightCharacters) {
  for (const char* scale : {"024K", "100K", "250K"})
    for (const std::string& n : sheet_catalogue(scale))
      EXPECT_EQ(sheet_number_to_code(static_cast<int16_t>(std::stoi(n))).size(), 8u) << n;
}

TEST(SheetNumberToCode, NegativeNumberIsARangeErrorNotAStrayLetter) {
  try {
    sheet_number_to_code(-505);
    // Reached only when the call returns normally, which would otherwise pass unnoticed.
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kRangeCheck);
  }
}

}  // namespace
}  // namespace vorn::tashen
