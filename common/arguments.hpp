#pragma once
// Command-line values shared by the three tools.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// A whole decimal number (optional sign, digits only) that fits the type.
std::optional<int16_t> parse_int16(std::string_view text);
std::optional<int32_t> parse_int32(std::string_view text);

// Argument 1: upper-cased; with no ".", the first of .DGT, .DXF, .SHP that
// exists, else "File not found <name>.DGT" and the tool's end (KELPAN at once,
// MORVIK and TASHEN by the fatal stop); with a ".", a three-letter extension
// DGT, DXF or SHP whose file exists, else "Not a valid <in file> : " and the
// fatal stop. Sets boundary_kind and the matching name.
void parse_boundary_argument(RunState& state, std::string_view argument);

// Argument 2: upper-cased, ".VRN" appended unless longer than four characters
// and ending in "VRN".
std::string output_name_from_argument(std::string_view argument);

}  // namespace vorn
