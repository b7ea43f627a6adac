#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/arguments.hpp"
#include "common/format.hpp"
#include "kelpan/doq_header.hpp"

namespace vorn::kelpan {

namespace {

// A decimal real: optional sign, digits with an optional point (at least one
// digit), optional exponent "E" or "e" with optional sign and digits.
std::optional<double> parse_real(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// Field descriptions are the reader's own short texts.
constexpr size_t kFieldTextLimit = 60;

int32_t field_error(KelpanState& state, std::string_view what, std::string_view text) {
  if (!state.header_error) {
    std::string shown(text);
    trim_blanks(shown);
    state.header_error_field =
        (std::string(what) + " \"" + shown + "\"").substr(0, kFieldTextLimit);
  }
  state.header_error = true;
  return 0;
}

}  // namespace

void trim_blanks(std::string& text) {
  // Writers pad fields with spaces or with NUL bytes: both are blanks.
  constexpr std::string_view blanks(" \0", 2);
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(blanks) + 1);
}

int32_t header_integer(KelpanState& state, std::string_view field, std::string_view what) {
  std::string text(field);
  trim_blanks(text);
  std::optional<int32_t> value = parse_int32(text);
  return value ? *value : field_error(state, what, field);
}

int32_t header_real(KelpanState& state, std::string_view field, std::string_view what) {
  std::string text(field);
  trim_blanks(text);
  const size_t n = text.size();
  // The exponent letter is looked for before the last character only.
  size_t d = 0;
  while (d + 1 < n && text[d] != 'D') ++d;
  double value = 0;
  if (d + 1 >= n) {
    std::optional<double> whole = parse_real(text);
    if (!whole) return field_error(state, what, field);
    value = *whole;
  } else {
    std::optional<int32_t> exponent = parse_int32(std::string_view(text).substr(d + 1));
    std::optional<double> mantissa = parse_real(std::string_view(text).substr(0, d));
    if (!exponent || !mantissa) return field_error(state, what, field);
    value = *mantissa * std::pow(10.0, *exponent);
  }
  // A value beyond 32 bits cannot be a coordinate or a count: a bad field.
  if (!std::isfinite(value) || value > std::numeric_limits<int32_t>::max() ||
      value < std::numeric_limits<int32_t>::min())
    return field_error(state, what, field);
  return static_cast<int32_t>(round_half_even(value));
}

}  // namespace vorn::kelpan
