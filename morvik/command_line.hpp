#pragma once
// MORVIK's seven positional arguments.
#include <string>
#include <vector>

#include "morvik/morvik_state.hpp"

namespace vorn::morvik {

// Sets the run settings from the arguments (program name excluded). Too few
// arguments, or a datum, output type, clip or buffer that is not accepted,
// writes the complaints and the usage block and ends at once with code 0; a
// boundary file that is missing or of the wrong kind is a fatal stop.
void read_command_line(MorvikState& state, const std::vector<std::string>& args);

}  // namespace vorn::morvik
