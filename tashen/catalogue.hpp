#pragma once
// The sheet numbers of each scale and their quadrangle codes. Every sheet is
// named by one cell of the 48-row by 63-column grid of 7.5-minute cells that
// covers the state: rows north to south, columns west to east.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::tashen {

// The four-character sheet number of row and column: row x 100 + column,
// with a "0" in front for rows 1 to 9.
std::string sheet_number(int16_t row, int16_t column);

// The sheet numbers of "024K" (3024), "100K" (117) or "250K" (28), rows outer
// and columns inner; empty for any other scale name.
std::vector<std::string> sheet_catalogue(std::string_view scale_name);

// The eight-character code "O" + LL + "0" + OO + letter + digit of grid number
// n = row x 100 + column (n >= 0): LL the south edge and OO the east edge
// (degrees west) of the 1-degree block, the letter its row (A southernmost)
// and the digit its column (1 easternmost).
std::string sheet_number_to_code(int16_t n);

}  // namespace vorn::tashen
