#pragma once
// A first pass over a DXF drawing before GDAL reads it: a text drawing must
// be pairs of lines, a whole-number group code and its value, and hold no NUL
// byte. GDAL's reader loops for ever on some files that are neither.
#include <string_view>

namespace vorn::host {

// Throws CommandError naming the file and the line when a group code is not
// a whole number, the file ends after a code without its value or holds a
// NUL byte. A binary drawing is left to GDAL.
void check_dxf_pairs(std::string_view dos_name);

}  // namespace vorn::host
