#pragma once
// MORVIK, the national DRG importer: one raster of the 1:24,000 DRG sheets on
// a CD that covers the area of a boundary file.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace vorn::morvik {

// Runs one request; `args` are the command-line arguments without the program
// name. Returns the exit code; run-time errors are reported on `err`.
int run_morvik(const std::vector<std::string>& args, Console& console, std::ostream& err);

}  // namespace vorn::morvik
