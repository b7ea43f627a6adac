#pragma once
// KELPAN's command line: twelve positional arguments, their messages and the
// usage text.
#include <string>
#include <vector>

#include "kelpan/kelpan_state.hpp"

namespace vorn::kelpan {

// Sets the run settings from the arguments (without the program name). False
// when the command line is invalid; the messages are written already.
bool parse_command_line(KelpanState& state, const std::vector<std::string>& args);

// The usage text after an empty line, then the fatal stop.
[[noreturn]] void usage_stop(KelpanState& state);

}  // namespace vorn::kelpan
