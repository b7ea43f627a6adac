#include "host/script/answers.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/script/command.hpp"
#include "host/script/script_dialogue.hpp"

namespace vorn::host {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

[[noreturn]] void unusable(std::string_view answer, std::string_view what, std::string_view why) {
  throw CommandError(std::string(what) + " " + quote_line(answer) + " " + std::string(why));
}

}  // namespace

long long answer_integer(std::string_view answer, std::string_view what, long long low,
                         long long high) {
  std::string_view s = trimmed(answer);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
    // Accept a real that is a whole number ("5.0").
    double real = answer_real(answer, what);
    if (real != std::floor(real) || std::fabs(real) > 9e15)
      unusable(answer, what, "is not a whole number");
    value = static_cast<long long>(real);
  }
  if (value < low || value > high)
    unusable(answer, what, "is outside " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

double answer_real(std::string_view answer, std::string_view what) {
  std::string s(trimmed(answer));
  if (s.empty()) unusable(answer, what, "is missing");
  char* end = nullptr;
  double value = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(value))
    unusable(answer, what, "is not a number");
  return value;
}

char answer_choice(std::string_view answer, std::string_view what, std::string_view letters) {
  std::string_view s = trimmed(answer);
  char c =
      s.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s.front())));
  if (c == '\0' || letters.find(c) == std::string_view::npos)
    unusable(answer, what, "is not one of " + std::string(letters));
  return c;
}

}  // namespace vorn::host
