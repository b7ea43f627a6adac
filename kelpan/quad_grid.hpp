#pragma once
// The state's 48 x 63 grid of 7.5-minute quads: quad ids, DOQ base names,
// corner coordinates in UTM zone 15 and the UTM zone of a DOQ file name.
#include <cstdint>
#include <string>
#include <string_view>

#include "kelpan/kelpan_state.hpp"

namespace vorn::kelpan {

inline constexpr int kGridRows = 48;
inline constexpr int kGridColumns = 63;

// "0105" for row 1, column 5; "1263" for row 12, column 63.
std::string quad_id(int row, int column);

// DOQ base name of quad number row * 100 + column, e.g. 101 -> "O4909747".
std::string quad_file_base(int16_t quad_number);

// The quad id read as a number (0 when it does not read as one).
int16_t quad_number(std::string_view quad_id_text);

// Sets quad_corners (NE, NW, SW, SE; degrees and zone 15 metres) and
// quad_envelope for the quad id; a malformed name ends the run.
void get_coords(KelpanState& state, std::string_view quad_id_text);

// UTM zone (14, 15 or 16) of a DOQ file name or path from its longitude
// digits, the three characters five places before the extension's "."; a
// name whose digits do not read ends the run.
int16_t utm_zone_of_name(RunState& state, std::string_view name);

}  // namespace vorn::kelpan
