#pragma once
// Command-line values shared by the three tools.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_state.hpp"

namespace vorn {

// A whole decimal number (optional sign, digits only) that fits the type.
std::optional<int16_t> parse_int16(std::string_view text);
std::optional<int32_t> parse_int32(std::string_view text);

// Argument 1: upper-cased; with no ".", the first of .DGT, .DXF, .SHP that
// exists, else "File not found <name>.DGT" and the end the profile's
// missing_boundary_stop gives (KELPAN's at once, the DRG tools' by the fatal
// stop); with a ".", a three-letter extension DGT, DXF or SHP whose file
// exists, else "Not a valid <in file> : " and the fatal stop. Sets
// boundary_kind and the matching name.
void parse_boundary_argument(RunState& state, std::string_view argument);

// Argument 2: upper-cased, ".VRN" appended unless longer than four characters
// and ending in "VRN".
std::string output_name_from_argument(std::string_view argument);

// The option arguments. Each reads one argument into the state and answers
// true; a bad one is reported as an empty line and "<message><argument>"
// and answers false, the state unchanged.

// The first character upper-cased; an empty argument counts as a blank.
char option_letter(std::string_view argument);
// The report of a bad argument: an empty line, then message and argument.
void argument_message(RunState& state, std::string_view message, std::string_view argument);
// Y or N, by the first letter in either case, into `flag`.
bool parse_yes_no(RunState& state, std::string_view argument, std::string_view message, bool& flag);
// Y or N into clip_requested; "Invalid Clip Option (Y or N): ".
bool parse_clip_argument(RunState& state, std::string_view argument);
// A whole number from 0 to 32767 into buffer_width, buffer_on when above 0;
// "Invalid buffer size ".
bool parse_buffer_argument(RunState& state, std::string_view argument);
// 27 or 83 into result_datum; "Invalid DATUM (27 or 83): ".
bool parse_datum_argument(RunState& state, std::string_view argument);
// E, G or T by the first letter into output_type; "Output Type (E/G/T): ".
bool parse_output_type_argument(RunState& state, std::string_view argument);
// Whether optional argument `index` (0-based) is given: present and not "#",
// which keeps the default or environment setting.
bool argument_given(const std::vector<std::string>& args, size_t index);

}  // namespace vorn
