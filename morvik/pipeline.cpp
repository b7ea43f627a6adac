/*
 * Takes a request from the boundary to the finished image: it works out the area, picks the sheets
 * that meet it, then has the host run a series of scripts. The stages share one MorvikState and
 * one script file name, so a script that is wanted has to run before the next is opened.
 * aoi_extent changes frame on the way: prepare_extent leaves it in the sheets' frame for the scan
 * and the windows, and the clip stage puts it back into the boundary's own.
 */
#include "morvik/pipeline.hpp"

#include <string>

#include "aoi/boundary.hpp"
#include "aoi/clip.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "geodesy/constants.hpp"
#include "hostblocks/blocks.hpp"
#include "hostblocks/export.hpp"
#include "hostblocks/mosaic.hpp"
#include "morvik/corrections.hpp"
#include "morvik/sheet_boundaries.hpp"
#include "morvik/sheet_coords.hpp"
#include "morvik/sheet_scan.hpp"
#include "platform/checked.hpp"

namespace vorn::morvik {

namespace {

constexpr const char* kScriptName = "vorn.vrc";

void check_image_size(MorvikState& state) {
  const AoiExtent& a = state.aoi_extent;
  int32_t width = checked_sub(a.x_max, a.x_min);
  if (static_cast<double>(width) > kMaximumImageSide)
    fatal_message(state, "Aborting, Maximum image width is 78270 meters " + std::to_string(width) +
                             " meters is too big.");
  int32_t height = checked_sub(a.y_max, a.y_min);
  if (static_cast<double>(height) > kMaximumImageSide)
    fatal_message(state, "Aborting, Maximun image height is 78270 meters " +
                             std::to_string(height) + " meters is too big.");
}

// The blocks follow the data: sheets are imported as t$n rasters, trimmed, windowed, then
// mosaicked. The callback reloads the corners and box of sheet i, because the state holds those of
// one sheet at a time.
void write_main_image_script(MorvikState& state) {
  open_script(state, kScriptName);
  write_sheet_imports(state);
  write_sheet_trims(state);
  window_sheets(state, [&state](int16_t i) { get_coords(state, quad_entry(state, i)); });
  mosaic_quarter_quads(state);
  fill_output(state);
  close_script(state);
  run_host(state, kScriptName);
}

// Both head stages read the raster's header while this script is still being written, so
// shift_image cannot see the datum shift there and has to add it itself. With no correction
// wanted, the script is closed but not run.
void write_corrections_script(MorvikState& state) {
  open_script(state, kScriptName);
  bool any = false;
  if (state.datum == 83) {
    DATUM83(state);
    any = true;
  }
  if (state.northing_shift) {
    shift_image(state);
    any = true;
  }
  if (state.clip_requested) {
    // The rasterised boundary and the corrected output are in the boundary's
    // own frame, so the buffer window is too.
    state.aoi_extent = state.boundary_extent;
    clip_doq(state);
    any = true;
  }
  close_script(state);
  if (any) run_host(state, kScriptName);
}

void write_export_script(MorvikState& state) {
  if (state.output_type == 'E') return;
  open_script(state, kScriptName);
  if (state.output_type == 'G') {
    trim_odd_column(state);
    export_erdas(state);
  } else {
    export_tiff(state);
  }
  close_script(state);
  run_host(state, kScriptName);
}

}  // namespace

void prepare_extent(MorvikState& state) {
  read_boundary(state);
  // The size is checked before the buffer is added, so the buffer does not count towards the
  // limit.
  check_image_size(state);
  if (state.buffer_on) grow_extent_by_buffer(state);
  state.boundary_extent = state.aoi_extent;

  AoiExtent sheets = state.aoi_extent;
  // Both edges must lie below the limit. Northings 170000 to 180000 become 4870000 to 4880000, and
  // the flag later has shift_image take the offset off the finished image again.
  if (sheets.y_min < kShortenedNorthingLimit && sheets.y_max < kShortenedNorthingLimit) {
    sheets.y_min = checked_add(sheets.y_min, geodesy::shortened_northing_offset);
    sheets.y_max = checked_add(sheets.y_max, geodesy::shortened_northing_offset);
    state.northing_shift = true;
  }
  if (state.datum == 83) {
    // The sheets are on NAD27: search and window with the area moved back by
    // the shift DATUM83 applies to the finished image.
    const int32_t north = geodesy::datum_shift_north, east = geodesy::datum_shift_east;
    sheets.x_min = checked_sub(sheets.x_min, east);
    sheets.x_max = checked_sub(sheets.x_max, east);
    sheets.y_min = checked_sub(sheets.y_min, north);
    sheets.y_max = checked_sub(sheets.y_max, north);
  }
  state.sheet_extent = sheets;
  state.aoi_extent = sheets;
}

void run_pipeline(MorvikState& state) {
  prepare_extent(state);

  state.console.clear_screen();
  state.console.line("Checking all Quads to see which ones intersect, be patient...");
  scan_sheets(state);
  if (state.sheet_count < 1)
    fatal_message(state, "No DRG Quads intesect with " + state.boundary_argument);

  remove_temporary_files(state);
  make_sheet_boundaries(state);
  write_main_image_script(state);
  create_color_table(state);
  write_corrections_script(state);
  write_export_script(state);
  require_host_result(state, kScriptName, result_file_name(state));
  remove_temporary_files(state);
}

}  // namespace vorn::morvik
