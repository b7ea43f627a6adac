#pragma once
// A tool's state on a console whose output is kept and whose input is given.
#include <sstream>
#include <string>

#include "platform/console.hpp"

namespace vorn::test {

template <typename State>
struct CapturedState {
  explicit CapturedState(const std::string& input = "") : in(input) {}
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  State state{console};
};

}  // namespace vorn::test
