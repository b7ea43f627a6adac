/*
 * Finds a colour file and turns its lines into a 256-entry table; one line that does not fit
 * refuses the whole file, so no half-read table comes back.
 */
#include "host/io/color_table.hpp"

#include <sstream>

#include "common/format.hpp"
#include "host/script/command.hpp"
#include "host/script/script_dialogue.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn::host {

std::string color_file_path(std::string_view answer, const std::string& host_dir) {
  std::string name(answer);
  auto [dir, base] = split_dos_path(name);
  if (!dir.empty()) return name;
  if (base.find('.') == std::string::npos) base += ".clr";
  // host_dir must end in a slash, since nothing is put between it and "color/": with "/opt/v/",
  // the answer "geo" gives "/opt/v/color/geo.clr".
  return host_dir + "color/" + base;
}

uint8_t scale_intensity(long long intensity) {
  if (intensity <= 0) return 0;
  if (intensity >= 1000) return 255;
  // Ties go to the even number: 100 gives 25.5 and so 26, 300 gives 76.5 and so 76.
  return static_cast<uint8_t>(round_half_even(static_cast<double>(intensity) * 255.0 / 1000.0));
}

ColorTable read_color_table(const std::string& path) {
  if (!file_readable(path)) throw CommandError("color file " + path + " not found");
  std::string text;
  try {
    text = read_whole_file(path);
  } catch (const RuntimeError& e) {
    throw CommandError("color file " + path + " could not be read: " + e.reason());
  }
  ColorTable table{};
  std::vector<std::string> lines = split_script_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].find_first_not_of(" \t\x1a") == std::string::npos) continue;
    std::istringstream in(lines[n]);
    long long value, red, green, blue;
    std::string extra;
    // The read into extra must fail: it catches a fifth word, and also letters stuck to the last
    // number.
    if (!(in >> value >> red >> green >> blue) || (in >> extra) || value < 0 || value > 255 ||
        red < 0 || red > 1000 || green < 0 || green > 1000 || blue < 0 || blue > 1000)
      throw CommandError("color file " + path + " line " + std::to_string(n + 1) + " " +
                         quote_line(lines[n]) + " is not \"value red green blue\" (0-255, 0-1000)");
    // A value listed twice keeps its last line. "12 0 500 1000" sets entry 12 to 0, 128, 255.
    table[static_cast<size_t>(value)] = {scale_intensity(red), scale_intensity(green),
                                         scale_intensity(blue)};
  }
  return table;
}

}  // namespace vorn::host
