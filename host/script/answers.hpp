#pragma once
// Answers of the engine's dialogues and fields of the files it reads: names,
// numbers and choices with blanks around them. Every dialogue and reader takes
// numbers through these, so all accept the same forms. An unusable text is a
// CommandError naming `what` and showing the text (trimmed, cut at 60
// characters, bytes that are not printable ASCII as \xNN).
#include <string>
#include <string_view>

namespace vorn::host {

// The text without leading and trailing blanks, tabs, line ends and NULs.
std::string trimmed(std::string_view text);

// A decimal real number: optional sign, digits with an optional decimal
// point, and an optional exponent whose letter is E or, as Fortran writes
// it, D (" 4.00000000000000D+0000", "2.4384", ".5", "8", "-1.5e3"). Refused:
// nothing, anything else after the number, and magnitudes beyond a double.
double parse_real(std::string_view text, std::string_view what);

// A whole number: a decimal integer with optional sign, or a real of the
// form above without fraction ("255.0", "5E0") up to 9e15 in magnitude.
long long parse_integer(std::string_view text, std::string_view what);
// The same, which must lie in low to high.
long long parse_integer(std::string_view text, std::string_view what, long long low,
                        long long high);

// The first letter of the answer, upper-cased, which must be one of `letters`.
char answer_choice(std::string_view answer, std::string_view what, std::string_view letters);

// A DOS file name, trimmed, with `extension` added when its last component
// has none.
std::string with_default_extension(std::string_view dos_name, std::string_view extension);

}  // namespace vorn::host
