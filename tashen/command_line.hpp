#pragma once
// TASHEN's command line: up to eight positional arguments and the usage text.
#include <string>
#include <vector>

#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

// Reads DRGSRC and DRGFIRST into drgsrc_dir and drgfirst_dir.
void read_sheet_roots(TashenState& state);

// Validates `args` (the arguments after the program name) into the run state.
// Returns false when they are rejected; a bad boundary name stops here.
bool parse_tashen_arguments(TashenState& state, const std::vector<std::string>& args);

// An empty line, the four usage lines, then the fatal stop.
[[noreturn]] void usage_stop(TashenState& state);

}  // namespace vorn::tashen
