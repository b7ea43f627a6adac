#pragma once
// Colour tables and the Erdas and TIFF export blocks.
#include <string>
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// The profile's table, bw256.clr or drg.clr, in host_dir + "color\",
// created when missing.
void create_color_table(RunState& state);
// "bw256" or "drg".
const char* color_table_name(ColorTable table);
// The text of a colour table, 256 lines with CR LF.
std::string color_table_text(ColorTable table);

// One colour-table entry, intensities 0 to 1000.
struct TableColor {
  int red;
  int green;
  int blue;
};
// drg.clr's colour of pixel value `value` (0 to 255): the DRG sheets' own
// colours for 0 to 12, black for 13 to 254, white for 255.
TableColor drg_color(int value);
// output_name less its last three characters plus `extension` ("GIS", "TIF", "TRL").
std::string export_name(const RunState& state, std::string_view extension);
// The Erdas export block (MORVIK calls trim_odd_column first, itself).
// The file the run leaves as its result: the TIFF (always in TASHEN; output type T),
// the Erdas GIS file (G) or the VORN raster itself (E).
std::string result_file_name(const RunState& state);
void export_erdas(RunState& state);
void export_tiff(RunState& state);

}  // namespace vorn
