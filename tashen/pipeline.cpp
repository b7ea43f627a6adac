/*
 * Carries a run from arguments to exported mosaic by writing a script for the host and then
 * running it. Settings, boundary and extent are gathered in the shared TashenState first, since
 * the size check and sheet selection read them; the selected sheets then drive the script. Nothing
 * is handed to the host until the image size is accepted and at least one sheet intersects.
 */
#include "tashen/pipeline.hpp"

#include "aoi/boundary.hpp"
#include "aoi/clip.hpp"
#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "hostblocks/blocks.hpp"
#include "hostblocks/export.hpp"
#include "hostblocks/mosaic.hpp"
#include "platform/checked.hpp"
#include "tashen/command_line.hpp"
#include "tashen/sheet_coords.hpp"
#include "tashen/sheet_selection.hpp"

namespace vorn::tashen {

namespace {

constexpr double kMaxImageCells = 32500.0;  // the host's largest raster side
constexpr double kMetresPerMile = 1609.3;
constexpr const char* kScript = "vorn.vrc";

// The calls follow the order of the script's steps: import, window, mosaic, fill, optional clip,
// export.
void write_main_script(TashenState& state) {
  open_script(state, kScript);
  write_drg_imports(state);
  // Sheet positions arrive counted from 1, so the range is checked before 1 is subtracted. The
  // callback refreshes the state's corners and box for that sheet.
  window_sheets(state, [&state](int16_t i) {
    check_index(i, kSheetListSize, "sheet_list");
    get_sheet_coords(state, state.sheet_list[static_cast<size_t>(i - 1)]);
  });
  mosaic_quarter_quads(state);
  fill_output(state);
  if (state.clip_requested) clip_doq(state);
  export_tiff(state);
  close_script(state);
}

}  // namespace

void check_image_size(TashenState& state) {
  const AoiExtent& area = state.aoi_extent;
  state.width_cells = checked_sub<int32_t>(area.x_max, area.x_min) / state.cell_size;
  state.height_cells = checked_sub<int32_t>(area.y_max, area.y_min) / state.cell_size;
  // At 2.4384 m cells the limit is 32500 x 2.4384 / 1609.3, shown as 49.24 miles.
  state.max_image_miles = kMaxImageCells * state.cell_size / kMetresPerMile;
  std::string miles = fixed(state.max_image_miles, 0, 2);
  if (state.width_cells > kMaxImageCells)
    fatal_message(state, "Aborting, VORN7 Limitation, Maximum image width is " + miles + " miles.");
  if (state.height_cells > kMaxImageCells)
    fatal_message(state,
                  "Aborting, VORN7 Limitation, Maximun image height is  " + miles + " miles.");
}

void run_pipeline(TashenState& state, const std::vector<std::string>& args) {
  // Environment values are read before the arguments so that given arguments override them.
  read_sheet_roots(state);
  read_host_location(state);
  if (!parse_tashen_arguments(state, args)) usage_stop(state);
  host_check(state);
  load_boundary(state);
  check_image_size(state);

  state.sheet_count = 0;
  state.console.clear_screen();
  state.console.line("Checking to see which DRGs intersect, be patient...");
  select_drg_sheets(state);
  if (state.sheet_count < 1)
    fatal_message(state,
                  "No " + state.scale_name + " DRGs intesect with " + state.boundary_argument);

  remove_temporary_files(state);
  create_color_table(state);
  write_main_script(state);
  run_host(state, kScript);
  // The result is required before the last clean-up, so a stop here leaves the temporary files in
  // place.
  require_host_result(state, kScript, result_file_name(state));
  remove_temporary_files(state);
}

}  // namespace vorn::tashen
