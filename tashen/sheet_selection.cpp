/*
 * Picks the catalogue sheets that meet the area, then writes one import block for each sheet kept.
 * The selection fills the state's sheet list and count, and the import pass reads both back, so
 * the selection has to run first. Geometry travels through the same state: get_sheet_coords sets
 * the current sheet's box and sheet_intersects then tests it.
 */
#include "tashen/sheet_selection.hpp"

#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "platform/checked.hpp"
#include "tashen/catalogue.hpp"
#include "tashen/sheet_coords.hpp"

namespace vorn::tashen {

namespace {

const std::string& list_entry(TashenState& state, int16_t i) {
  check_index(i, kSheetListSize, "sheet_list");
  return state.sheet_list[static_cast<size_t>(i - 1)];
}

}  // namespace

std::string sheet_file_base(const TashenState& state, std::string_view root,
                            std::string_view number) {
  return std::string(root) + "\\q" + state.scale_name + "\\q" + std::string(number) + "\\drgncim" +
         state.scale_digit;
}

std::string sheet_file_path(const TashenState& state, std::string_view root,
                            std::string_view number) {
  return sheet_file_base(state, root, number) + ".tif";
}

void select_drg_sheets(TashenState& state) {
  for (const std::string& number : sheet_catalogue(state.scale_name)) {
    get_sheet_coords(state, number);
    if (!sheet_intersects(state)) continue;
    // The entry is claimed before the files are looked for. With 201 sheets kept, the next one
    // that meets the area fails the index check even if its file is absent.
    state.sheet_count = checked_add<int16_t>(state.sheet_count, 1);
    state.console.line(number);
    check_index(state.sheet_count, kSheetListSize, "sheet_list");
    state.sheet_list[static_cast<size_t>(state.sheet_count - 1)] = number;
    if (file_exists(sheet_file_path(state, state.drgfirst_dir, number))) continue;
    std::string second = sheet_file_path(state, state.drgsrc_dir, number);
    if (file_exists(second)) continue;
    // Dropped: the next kept sheet takes this entry.
    state.sheet_count = checked_sub<int16_t>(state.sheet_count, 1);
    state.console.line("File Not Found: " + second);
  }
}

void write_drg_imports(TashenState& state) {
  for (int16_t i = 1; i <= state.sheet_count; ++i) {
    const std::string& number = list_entry(state, i);
    const std::string raster = temp_raster_name(i);
    // A raster left under this name by an earlier run goes before the script names it as a new
    // file.
    delete_file(raster);
    // The second place is not probed again: a file lost since the selection
    // is the host's to report.
    bool first = file_exists(sheet_file_path(state, state.drgfirst_dir, number));
    std::string_view root = first ? state.drgfirst_dir.str() : state.drgsrc_dir.str();
    script_line(state, "Command: imp");
    script_line(state, "VORN7 file type: 1");
    script_line(state, "Import file type: 12");
    // This prompt gets the path without ".tif", while the presence test above needs the full file
    // name.
    script_line(state, "TIFF File: " + sheet_file_base(state, root, number));
    script_line(state, "New VORN file: " + raster);
    script_line(state, "Description: DRG quad q" + number);
  }
}

}  // namespace vorn::tashen
