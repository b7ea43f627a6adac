#pragma once
// KELPAN, the orthophoto importer: one raster of the quarter quads (DOQ) that
// cover the area of a boundary file.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace vorn::kelpan {

// Runs one request; `args` are the command-line arguments without the program
// name. Returns the exit code; run-time errors are reported on `err`.
int run_kelpan(const std::vector<std::string>& args, Console& console, std::ostream& err);

}  // namespace vorn::kelpan
