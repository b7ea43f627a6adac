#pragma once
// Reading the answers of the import dialogues: names and numbers with blanks
// around them.
#include <string>
#include <string_view>

namespace vorn::host {

// The text without leading and trailing blanks, tabs and line ends.
std::string trimmed(std::string_view text);

// A real number in plain, fixed or scientific form (" 4.00000000000000E+0000",
// "  2.4384", "8"); the Fortran exponent letter D is taken as E. Throws
// CommandError naming `what` when the text is not such a number.
double parse_real(std::string_view text, std::string_view what);

// A whole decimal number with optional sign. Throws CommandError naming
// `what` otherwise.
long long parse_integer(std::string_view text, std::string_view what);

// A DOS file name with ".tif" added when its last component has no extension.
std::string with_default_extension(std::string_view dos_name, std::string_view extension);

}  // namespace vorn::host
