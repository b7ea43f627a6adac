#include "tashen/catalogue.hpp"

#include "platform/checked.hpp"

namespace vorn::tashen {

namespace {

// Rows and columns of one catalogue: first, step and the bound they stay within.
struct CatalogueLoops {
  int16_t first_row, row_step, last_row;
  int16_t first_column, column_step, last_column;
};

// 1:24,000: every cell. 1:100,000: one cell of every half degree of latitude
// by one degree of longitude. 1:250,000: one of every degree by two degrees.
constexpr CatalogueLoops kLoops024{1, 1, 48, 1, 1, 63};
constexpr CatalogueLoops kLoops100{3, 4, 52, 2, 8, 72};
constexpr CatalogueLoops kLoops250{3, 8, 52, 10, 16, 72};

constexpr std::string_view kBlockRows = "HGFEDCBA";
constexpr int kCellsPerDegree = 8;
constexpr int kNorthmostBlock = 49;  // degrees north
constexpr int kEastmostBlock = 97;   // degrees west

}  // namespace

std::string sheet_number(int16_t row, int16_t column) {
  int n = checked_add<int>(checked_mul<int>(row, 100), column);
  std::string text = std::to_string(n);
  return row < 10 ? "0" + text : text;
}

std::vector<std::string> sheet_catalogue(std::string_view scale_name) {
  const CatalogueLoops* loops = nullptr;
  if (scale_name == "024K") loops = &kLoops024;
  if (scale_name == "100K") loops = &kLoops100;
  if (scale_name == "250K") loops = &kLoops250;
  std::vector<std::string> numbers;
  if (loops == nullptr) return numbers;
  for (int16_t row = loops->first_row; row <= loops->last_row; row += loops->row_step)
    for (int16_t column = loops->first_column; column <= loops->last_column;
         column += loops->column_step)
      numbers.push_back(sheet_number(row, column));
  return numbers;
}

std::string sheet_number_to_code(int16_t n) {
  int row = n / 100;
  int column = n % 100;
  int row_in_block = (row + 4) % kCellsPerDegree;
  int column_in_block = (column + 5) % kCellsPerDegree;
  // A negative number would index outside the letter table.
  check_index(row_in_block + 1, kCellsPerDegree, "quadrangle row letter");
  check_index(column_in_block + 1, kCellsPerDegree, "quadrangle column digit");
  std::string code = "O" + std::to_string(kNorthmostBlock - (row + 4) / kCellsPerDegree) + "0" +
                     std::to_string(kEastmostBlock - (column + 5) / kCellsPerDegree) +
                     kBlockRows[row_in_block] + std::to_string(8 - column_in_block);
  return code.substr(0, 8);
}

}  // namespace vorn::tashen
