#pragma once
// Numbers and choices from dialogue answers; an unusable answer is a
// CommandError naming the prompt.
#include <string>
#include <string_view>

namespace vorn::host {

long long answer_integer(std::string_view answer, std::string_view what, long long low,
                         long long high);
double answer_real(std::string_view answer, std::string_view what);
// The first letter of the answer, upper-cased, which must be one of `letters`.
char answer_choice(std::string_view answer, std::string_view what, std::string_view letters);

}  // namespace vorn::host
