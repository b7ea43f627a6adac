#include "host/script/answers.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/script/command_error.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

constexpr size_t kShownCharacters = 60;
// Reals written as whole numbers are taken up to here, where every whole
// number is still exact in a double.
constexpr double kLargestWholeReal = 9e15;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A text fit for a one-line message: cut short, and bytes that are not
// printable ASCII (a binary or damaged file's field) as \xNN.
std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text.substr(0, kShownCharacters)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  if (text.size() > kShownCharacters) out += "...";
  return out;
}

[[noreturn]] void unusable(std::string_view text, std::string_view what, std::string_view why) {
  const std::string t = trimmed(text);
  throw CommandError(std::string(what) + " \"" + shown(t) + "\" " +
                     std::string(t.empty() ? "is missing" : why));
}

size_t skip_digits(const std::string& s, size_t at) {
  while (at < s.size() && is_digit(s[at])) ++at;
  return at;
}

// True when `s` is a decimal real of the accepted form; an exponent letter D
// becomes E on the way.
bool decimal_real(std::string& s) {
  size_t at = s.empty() || (s[0] != '+' && s[0] != '-') ? 0 : 1;
  const size_t integral = at;
  at = skip_digits(s, at);
  bool digits = at > integral;
  if (at < s.size() && s[at] == '.') {
    const size_t fraction = ++at;
    at = skip_digits(s, at);
    digits = digits || at > fraction;
  }
  if (!digits) return false;
  if (at < s.size() && (s[at] == 'E' || s[at] == 'e' || s[at] == 'D' || s[at] == 'd')) {
    s[at++] = 'E';
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    const size_t exponent = at;
    at = skip_digits(s, at);
    if (at == exponent) return false;
  }
  return at == s.size();
}

// True when `s` is a decimal integer with optional sign.
bool decimal_integer(const std::string& s) {
  const size_t first = s.empty() || (s[0] != '+' && s[0] != '-') ? 0 : 1;
  return first < s.size() && skip_digits(s, first) == s.size();
}

}  // namespace

std::string trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

double parse_real(std::string_view text, std::string_view what) {
  std::string number = trimmed(text);
  if (!decimal_real(number)) unusable(text, what, "is not a number");
  // A magnitude below the smallest double reads as the nearest one (errno
  // says ERANGE then too); only one beyond the largest is refused.
  const double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value)) unusable(text, what, "is not a number");
  return value;
}

long long parse_integer(std::string_view text, std::string_view what) {
  std::string number = trimmed(text);
  if (decimal_integer(number)) {
    errno = 0;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE) unusable(text, what, "is not a whole number");
    return value;
  }
  if (!decimal_real(number)) unusable(text, what, "is not a whole number");
  const double real = std::strtod(number.c_str(), nullptr);
  if (!(std::fabs(real) <= kLargestWholeReal) || real != std::floor(real))
    unusable(text, what, "is not a whole number");
  return static_cast<long long>(real);
}

long long parse_integer(std::string_view text, std::string_view what, long long low,
                        long long high) {
  const long long value = parse_integer(text, what);
  if (value < low || value > high)
    unusable(text, what, "is outside " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

char answer_choice(std::string_view answer, std::string_view what, std::string_view letters) {
  const std::string s = trimmed(answer);
  const char c =
      s.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (c == '\0' || letters.find(c) == std::string_view::npos)
    unusable(answer, what, "is not one of " + std::string(letters));
  return c;
}

std::string with_default_extension(std::string_view dos_name, std::string_view extension) {
  std::string name = trimmed(dos_name);
  const auto [directory, last] = split_dos_path(name);
  if (last.find('.') == std::string::npos) name += extension;
  return name;
}

}  // namespace vorn::host
