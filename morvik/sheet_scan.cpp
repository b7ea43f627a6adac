/*
 * Builds the table of sheets that meet the area and writes the host blocks that import them. A
 * sheet's place in that table numbers its raster as well, so the table must not be reordered once
 * the imports are written. aoi_extent has to be in the sheets' frame before the scan starts.
 */
#include "morvik/sheet_scan.hpp"

#include <string>

#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "hostblocks/blocks.hpp"
#include "morvik/sheet_coords.hpp"
#include "platform/checked.hpp"
#include "platform/file.hpp"

namespace vorn::morvik {

const QuadName& quad_entry(const MorvikState& state, int16_t i) {
  check_index(i, kQuadTableSize, "quad_table");
  return state.quad_table[static_cast<size_t>(i - 1)];
}

namespace {

void keep_sheet(MorvikState& state, const std::string& name) {
  if (state.sheet_count >= kQuadTableSize)
    fatal_message(state, "Too many DRG Quads intersect, the limit is " +
                             std::to_string(kQuadTableSize) + " quads: " + name);
  state.sheet_count = checked_add<int16_t>(state.sheet_count, 1);
  state.console.line(name);
  state.quad_table[static_cast<size_t>(state.sheet_count - 1)] = name;
}

}  // namespace

// One name that cannot be decoded ends the run, even if its sheet would lie outside the area,
// because get_coords runs before the test.
void scan_sheets(MorvikState& state) {
  state.sheet_count = 0;
  std::string directory = std::string(1, state.drive_letter) + ":\\DATA\\";
  for (const char* pattern : {"O*.TIF", "P*.TIF"}) {
    for (const std::string& name : list_matching(directory + pattern)) {
      get_coords(state, name);
      if (sheet_intersects(state)) keep_sheet(state, name);
    }
  }
}

void write_sheet_imports(MorvikState& state) {
  for (int16_t i = 1; i <= state.sheet_count; ++i) {
    const std::string& quad = quad_entry(state, i).str();
    const std::string raster = temp_raster_name(i);
    delete_file(raster);
    script_line(state, "Command: imp");
    script_line(state, "VORN7 file type: 1");
    script_line(state, "Import file type: 12");
    script_line(state, "TIFF File: " + std::string(1, state.drive_letter) + ":\\DATA\\" + quad);
    script_line(state, "New VORN file: " + raster);
    script_line(state, "Description: " + quad);
    // After the scan the state still describes the last sheet looked at, so sheet_zone has to be
    // set anew for this one.
    get_coords(state, quad);
    if (state.sheet_zone != 15) project_to_zone_15(state, raster);
  }
}

}  // namespace vorn::morvik
