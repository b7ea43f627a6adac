/*
 * Turns the padded text of import answers into trimmed names and numbers, and throws a
 * CommandError quoting the text when it is no number. The number readers and the file name helper
 * all start from trimmed(). Both number readers then let the C library convert and accept its
 * result only if it used the whole trimmed text.
 */
#include "host/script/import_text.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/script/command.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// A field of a binary or damaged file, fit for a one-line message: bytes that
// are not printable ASCII appear as \xNN.
std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

std::string trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

double parse_real(std::string_view text, std::string_view what) {
  std::string number = trimmed(text);
  // strtod does not take D as an exponent letter: "4.0D+01" becomes "4.0E+01" and reads as 40. The
  // error message still quotes the text as given.
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  const char* begin = number.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an earlier ERANGE would make a
  // good number fail.
  errno = 0;
  const double value = std::strtod(begin, &end);
  // For "12abc" the end pointer stops at "a", short of the text's end, so the text is refused.
  // isfinite turns away "inf" and "nan", which strtod accepts.
  if (number.empty() || end != begin + number.size() || errno == ERANGE || !std::isfinite(value)) {
    throw CommandError(std::string(what) + " \"" + shown(trimmed(text)) + "\" is not a number");
  }
  return value;
}

long long parse_integer(std::string_view text, std::string_view what) {
  const std::string number = trimmed(text);
  const char* begin = number.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (number.empty() || end != begin + number.size() || errno == ERANGE) {
    throw CommandError(std::string(what) + " \"" + shown(number) + "\" is not a whole number");
  }
  return value;
}

std::string with_default_extension(std::string_view dos_name, std::string_view extension) {
  std::string name = trimmed(dos_name);
  const auto [directory, last] = split_dos_path(name);
  // Only the last component is searched, so a dot in a directory name does not count as an
  // extension.
  if (last.find('.') == std::string::npos) name += extension;
  return name;
}

}  // namespace vorn::host
