/*
 * Writes the script blocks that export the finished raster to Erdas or TIFF, and works out the
 * names of the result files. All names derive from output_name by swapping its extension, so
 * result_file_name agrees with what the export blocks tell the host to write. Each export passes
 * its result names to free_result_name before it writes its block.
 */
#include "hostblocks/export.hpp"

#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "common/previous_result.hpp"

namespace vorn {

namespace {

std::string color_line(const RunState& state) {
  const std::string name = color_table_name(state.profile.color_table);
  // Some profiles give the host the bare table name, others the full path of the .clr file that
  // create_color_table makes.
  if (!state.profile.export_color_by_path) return "Color file: " + name;
  return "Color file: " + state.host_dir.str() + "color\\" + name + ".clr";
}

// The lines common to both exports; the caller adds the new file's name and the colour file right
// after, in the order of the host's questions.
void export_head(RunState& state, char export_type) {
  script_line(state, "Command: exp");
  script_line(state, "VORN7 file type: 1");
  script_line(state, std::string("Export file type: ") + export_type);
  script_line(state, "VORN file: " + state.output_name);
}

}  // namespace

std::string export_name(const RunState& state, std::string_view extension) {
  const std::string& name = state.output_name.str();
  // The dot stays, so PARKDRG.VRN becomes PARKDRG.GIS; the name is expected to end in a
  // three-letter extension. A name shorter than three characters yields the extension alone, which
  // keeps the subtraction from wrapping.
  return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + std::string(extension);
}

std::string result_file_name(const RunState& state) {
  // The profile's flag is tested first and so overrides the output type.
  if (state.profile.result_always_tiff || state.output_type == 'T')
    return export_name(state, "TIF");
  if (state.output_type == 'G') return export_name(state, "GIS");
  return state.output_name.str();
}

void export_erdas(RunState& state) {
  const std::string gis = export_name(state, "GIS");
  free_result_name(state, gis);
  // The host leaves the Erdas trailer beside the GIS file.
  free_result_name(state, export_name(state, "TRL"));
  export_head(state, '2');
  script_line(state, "New Erdas file: " + gis);
  script_line(state, color_line(state));
  script_line(state, "Legend file: ");
}

void export_tiff(RunState& state) {
  const std::string tif = export_name(state, "TIF");
  free_result_name(state, tif);
  // The host leaves the world file beside the TIFF file.
  free_result_name(state, export_name(state, "TFW"));
  export_head(state, '6');
  script_line(state, "New TIFF file: " + tif);
  script_line(state, color_line(state));
}

}  // namespace vorn
