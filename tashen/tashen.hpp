#pragma once
// TASHEN, the state DRG importer: one raster of the sheets of the state's DRG
// CD, at one of its three scales, that cover the area of a boundary file.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace vorn::tashen {

// Runs one request; `args` are the command-line arguments without the program
// name. Returns the exit code; run-time errors are reported on `err`.
int run_tashen(const std::vector<std::string>& args, Console& console, std::ostream& err);

}  // namespace vorn::tashen
