#pragma once
// The orthophoto quarter-quad image: four fixed-length header records, each
// as long as an image row, then the rows of 8-bit grey samples.
#include <string_view>

#include "host/script/command.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// Reads the image into a raster on the `wanted` datum (data on the other
// datum are moved by the fixed datum shift). Throws CommandError for a
// missing or short file and unreadable header fields.
Raster read_doq(std::string_view dos_name, Datum wanted);

// imp, file type 1, import type 3.
void import_doq(CommandContext& ctx);

}  // namespace vorn::host
