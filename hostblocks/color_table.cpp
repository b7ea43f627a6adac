/*
 * Builds the 256-line colour table that the exports name, either a grey ramp or the DRG colours,
 * and creates its file under the host directory if it is not there. The profile picks the table,
 * and table_line is the one place that formats an entry, so the text from color_table_text and the
 * lines of the file hold the same entries.
 */
#include <array>
#include <string>

#include "common/format.hpp"
#include "common/frame.hpp"
#include "hostblocks/export.hpp"
#include "platform/file.hpp"

namespace vorn {

namespace {

constexpr int kTableSize = 256;
constexpr int kFullIntensity = 1000;

// The DRG sheets' own colours, values 0 to 12; 13 to 254 are black and 255 is white.
constexpr std::array<TableColor, 13> kDrgColors = {{
    {0, 0, 0},
    {996, 996, 996},
    {0, 589, 640},
    {792, 0, 89},
    {511, 257, 144},
    {785, 914, 613},
    {535, 199, 500},
    {996, 914, 0},
    {652, 882, 882},
    {996, 718, 718},
    {851, 699, 835},
    {816, 816, 816},
    {808, 640, 554},
}};

// Scales 0 to 255 onto 0 to 1000 with integer division, which rounds down: 1 gives 3, 128 gives
// 501 and 253 gives 992.
TableColor grey_ramp(int value) {
  // 254 is white as well: the stretch sets the white level to 254.
  int level = value >= 254 ? kFullIntensity : value * kFullIntensity / 255;
  return {level, level, level};
}

std::string table_line(ColorTable table, int value) {
  // The two tables differ in layout too: the value field is three characters wide in the grey
  // table and four in the DRG one.
  const bool grey = table == ColorTable::grey_ramp;
  TableColor c = grey ? grey_ramp(value) : drg_color(value);
  return int_field(value, grey ? 3 : 4) + int_field(c.red, 5) + int_field(c.green, 5) +
         int_field(c.blue, 5);
}

std::string table_path(const RunState& state) {
  // host_dir has to end in its own backslash, because "color" is appended to it directly.
  Path60 path(state.host_dir.str() + "color\\" + color_table_name(state.profile.color_table) +
              ".clr");
  return path.str();
}

}  // namespace

TableColor drg_color(int value) {
  // The array index serves as the pixel value, so the order of kDrgColors must not change.
  if (value < static_cast<int>(kDrgColors.size())) return kDrgColors[value];
  if (value == kTableSize - 1) return {kFullIntensity, kFullIntensity, kFullIntensity};
  return {0, 0, 0};
}

const char* color_table_name(ColorTable table) {
  return table == ColorTable::grey_ramp ? "bw256" : "drg";
}

std::string color_table_text(ColorTable table) {
  std::string text;
  for (int value = 0; value < kTableSize; ++value) text += table_line(table, value) + "\r\n";
  return text;
}

void create_color_table(RunState& state) {
  const std::string path = table_path(state);
  // A table that exists is kept as it is and its content is not compared, so a change to the
  // colours reaches only hosts where the file is absent.
  if (file_exists(path)) return;
  // The first attempt may fail simply because the directory is missing, so failure here leads to
  // creating the directory and a second attempt.
  std::optional<File> file = File::try_open(path, File::Mode::create);
  if (!file) {
    const std::string directory = state.host_dir.str() + "color";
    state.console.line("Creating directory=" + directory);
    if (!make_directory(directory)) {
      state.console.line();
      state.console.line("FATAL ERROR ****  Could not create COLOR sub-directory  ***");
      state.console.line(directory);
      // The directory is there but the table cannot be made in it (an engine
      // installed read-only): say so, the line above would mislead.
      if (is_directory(directory))
        state.console.line("It exists, but the color file cannot be written there: " + path);
      fatal_stop();
    }
    file = File::open(path, File::Mode::create);
  }
  if (state.profile.announces_color_file) state.console.line("Creating color file=" + path);
  for (int value = 0; value < kTableSize; ++value)
    file->write_line(table_line(state.profile.color_table, value));
  file->close();
}

}  // namespace vorn
