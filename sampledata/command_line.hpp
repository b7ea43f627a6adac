#pragma once
// The generator's command line.
#include <string>
#include <vector>

#include "sampledata/generator.hpp"

namespace vorn::sample {

struct CommandLine {
  Options options;
  bool help = false;
};

extern const char* const usage_text;

// Parses the arguments after the program name. Throws std::invalid_argument
// naming the fault; a missing directory is one, unless help was asked for.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace vorn::sample
