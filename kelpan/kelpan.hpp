#pragma once
// KELPAN, the orthophoto quarter-quad importer: one request per call.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace vorn::kelpan {

// Runs one request with the command-line arguments (without the program
// name); returns the exit code. Errors are reported on `error_stream`.
int run_kelpan(const std::vector<std::string>& args, Console& console, std::ostream& error_stream);

}  // namespace vorn::kelpan
