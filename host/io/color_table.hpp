#pragma once
// Colour tables: text lines "value red green blue", intensities on a scale
// of 0 to 1000, which the exports scale to 0-255.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::host {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

using ColorTable = std::array<Rgb, 256>;

// The file a "Color file:" answer names: a bare name is a table in the
// engine's own color/ directory (".clr" added when it has no extension);
// a name with a directory part is taken as it is.
std::string color_file_path(std::string_view answer, const std::string& host_dir);

// Values the file does not list are black. Throws CommandError naming the
// file and line for a missing file or an unusable line.
ColorTable read_color_table(const std::string& dos_path);

// 0-1000 to 0-255, rounded.
uint8_t scale_intensity(long long intensity);

}  // namespace vorn::host
