/*
 * Writes the script blocks that turn each selected quarter quad into a raster cut to the area. An
 * entry's position in the list gives its raster name, so the list must be final before the first
 * block is written. Resampling and stretching each make a copy under a tmp$ name and then put it
 * in the raster's place, so the next block can go on using the same name. The steps share
 * sheet_zone and sheet_box, which describe one entry at a time.
 */
#include "kelpan/import_script.hpp"

#include <string>

#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "hostblocks/blocks.hpp"
#include "kelpan/doq_header.hpp"
#include "kelpan/quad_grid.hpp"

namespace vorn::kelpan {

namespace {

constexpr int16_t kTargetZone = 15;

// O4909747.NEH -> O4909747.NEC: the image beside the header.
std::string image_name(const std::string& header_name) {
  std::string name = header_name;
  if (!name.empty()) name.back() = 'C';
  return name;
}

}  // namespace

void ingest_quarter_quads(KelpanState& state) {
  std::string image_path;  // the previous entry's, for the report below
  for (int16_t i = 1; i <= state.sheet_count && i > 0; ++i) {
    const std::string& name = state.quarter_quads[static_cast<size_t>(i - 1)].name.str();
    const std::string raster = temp_raster_name(i);
    // The import block names this raster as a new file, so one left under the same name goes
    // first.
    delete_file(raster);
    script_line(state, "Command: imp");
    script_line(state, "VORN7 file type: 1");
    script_line(state, "Import file type: 3");
    script_line(state, "Enter CDROM drive letter, (CR if no CDROM): ");
    const std::string image = image_name(name);
    std::optional<std::string> found = locate_doq_file(state, image);
    // A miss ends the run before the host sees this script, since run_pipeline starts the host
    // only once the blocks are all written.
    if (!found) {
      state.console.line();
      state.console.line("How did it get this far?");
      state.console.line("tmpname=" + image + " image_file=" + image_path);
      throw ImmediateExit{};
    }
    image_path = *found;
    script_line(state, "Doq File Name: " + image_path);
    script_line(state, "New VORN file: " + raster);
    script_line(state, "Datum (83 or 27): " + std::to_string(state.datum));
    // At cell size 1 the scale factor would be 1, so the block is left out.
    if (kelpan_cell_size(state) > 1) rescale_quarter_quads(state, raster);
    // O4909747.NEH has the longitude digits 097, which gives zone 14, so its raster is projected;
    // a zone 15 raster skips that step.
    state.sheet_zone = utm_zone_of_name(state, name);
    if (state.sheet_zone != kTargetZone) project_to_zone_15(state, raster);
    window_quarter_quads(state, i);
  }
}

void rescale_quarter_quads(KelpanState& state, std::string_view raster) {
  delete_file("tmp$res.vrn");
  // Cell size 4 gives the factor 0.25, so 400 rows become 100.
  const std::string factor = fixed(1.0 / kelpan_cell_size(state), 1, 8);
  script_line(state, "Command: resc");
  script_line(state, "Old file: " + std::string(raster));
  script_line(state, "Enter resampling option, Nearest neighbor or Bilinear: N");
  script_line(state, "Row(y) scale factor: " + factor);
  script_line(state, "Column(x) scale factor: " + factor);
  script_line(state, "New file: tmp$res.VRN");
  script_line(state, "Description: Created From rescale_quarter_quads Procedure");
  erase_and_rename(state, raster, "tmp$res.vrn");
}

void stretch_quarter_quads(KelpanState& state) {
  for (int16_t i = 1; i <= state.sheet_count && i > 0; ++i) {
    const std::string raster = temp_raster_name(i);
    delete_file("tmp$str.vrn");
    script_line(state, "Command: stretch");
    script_line(state, "File to contrast stretch: " + raster);
    script_line(state, "New file: tmp$str.VRN");
    script_line(state, "Description: Created From stretch_quarter_quads Procedure");
    script_line(state, "New black level: 0");
    script_line(state, "New white level: 254");
    erase_and_rename(state, raster, "tmp$str.vrn");
  }
}

void window_quarter_quads(KelpanState& state, int16_t k) {
  // sheet_box still holds whichever header was read last, so entry k's own box is loaded before
  // the window is worked out.
  reread_sheet_box(state, state.quarter_quads[static_cast<size_t>(k - 1)].name.str());
  window_current_sheet(state, temp_raster_name(k));
}

}  // namespace vorn::kelpan
