/*
 * Drives a whole run: it checks the request, narrows the grid to quads and then to quarter quads
 * that meet the area, and has the host carry out three scripts in turn. The first script prepares
 * one raster per quarter quad, the second checks and joins them, and the third clips and exports
 * the result. The steps pass their results on through the one KelpanState, so their order matters.
 * A stop leaves by exception, which skips the steps after it.
 */
#include "kelpan/pipeline.hpp"

#include <string>

#include "aoi/boundary.hpp"
#include "aoi/clip.hpp"
#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "hostblocks/export.hpp"
#include "hostblocks/mosaic.hpp"
#include "hostblocks/size_check.hpp"
#include "kelpan/command_line.hpp"
#include "kelpan/import_script.hpp"
#include "kelpan/quad_grid.hpp"
#include "kelpan/selection.hpp"
#include "platform/checked.hpp"
#include "platform/process.hpp"

namespace vorn::kelpan {

namespace {

// The host's largest image side, in cells.
constexpr double kMaxImageCells = 32100;
// The sliver step re-reads headers quadratically; it runs only on short lists.
constexpr int16_t kSliverListLimit = 50;
// Within a quad, candidates are tested and listed in this order until the sort by size.
constexpr const char* kQuarterSuffixes[] = {".NEH", ".NWH", ".SEH", ".SWH"};

void read_environment(KelpanState& state) {
  read_host_location(state);
  state.doqsrc_dir = environment_value("DOQSRC");
  state.doqfirst_dir = environment_value("DOQFIRST");
}

// Runs before the boundary is loaded, so an unusable output name ends the run before the long
// scans.
void probe_output(KelpanState& state) {
  if (file_writable(state.output_name)) return;
  Console& c = state.console;
  c.line();
  c.line("You do not have access to write the file: " + state.output_name);
  c.line("It must be a legal DOS 8.3 filename");
  fatal_stop();
}

void check_image_size(KelpanState& state) {
  const AoiExtent& a = state.aoi_extent;
  const int32_t width = checked_sub(a.x_max, a.x_min);
  const int32_t height = checked_sub(a.y_max, a.y_min);
  // The extent is in metres and the limit in cells: 40,000 metres is too wide at cell size 1 but
  // makes 20,000 cells at cell size 2. The messages give the metres.
  state.width_cells = width / state.cell_size;
  state.height_cells = height / state.cell_size;
  if (state.width_cells > kMaxImageCells)
    fatal_message(state, "Aborting, Maximum image width is 32,100 cells " + int_field(width) +
                             " meters is too big.");
  if (state.height_cells > kMaxImageCells)
    fatal_message(state, "Aborting, Maximun image height is 32,100 cells " + int_field(height) +
                             " meters is too big.");
}

void scan_quads(KelpanState& state) {
  state.quad_count = 0;
  int found = 0;
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      const std::string id = quad_id(row, column);
      // get_coords replaces quad_envelope, which the test on the next line reads, so the two calls
      // must stay together.
      get_coords(state, id);
      if (!quad_intersects_area(state)) continue;
      // Counting goes on when the table is full, so that the message can give the full number out
      // of the 3,024 grid cells.
      ++found;
      if (state.quad_count < kMaxQuads)
        state.quad_list[static_cast<size_t>(state.quad_count++)] = id;
    }
  }
  if (found > kMaxQuads)
    fatal_message(state, "Aborting, " + std::to_string(found) +
                             " Quads intersect, the most that can be used is 1,745");
}

void select_quarter_quads(KelpanState& state) {
  Console& c = state.console;
  state.sheet_count = 0;
  state.quarter_quads_qualified = 0;
  c.line("Checking Quarter Quads to see which ones intersect, be patient...");
  for (int16_t q = 0; q < state.quad_count; ++q)
    for (const char* suffix : kQuarterSuffixes)
      check_quarter_quad(state, state.quad_list[static_cast<size_t>(q)].str(), suffix);
  // sheet_count stops at 999, so only the count of qualified entries can show that the table was
  // too small.
  if (state.quarter_quads_qualified > kMaxQuarterQuads)
    fatal_message(state, "Aborting, " + std::to_string(state.quarter_quads_qualified) +
                             " Quarter Quads intersect, the most that can be used is 999");
  if (state.sheet_count < 1)
    fatal_message(state, "No Quarter Quads intesect with " + state.in_file_argument);
  for (int16_t i = 0; i < state.sheet_count; ++i)
    c.line(state.quarter_quads[static_cast<size_t>(i)].name);
}

void order_quarter_quads(KelpanState& state) {
  Console& c = state.console;
  c.line();
  c.line("Sorting by Size:");
  // Must come before the sliver step, which looks for cover only among the entries ahead of the
  // one it tests.
  sort_by_size(state);
  // Testing entry k reads k headers, so 49 entries cost at most 1,225 reads in the coverage test;
  // a list of 50 skips the step.
  if (state.sheet_count < kSliverListLimit) {
    remove_slivers(state);
    c.line("getting rid of unneeded enclosed sliver quads...");
  }
  for (int16_t i = 0; i < state.sheet_count; ++i) {
    const QuarterQuad& entry = state.quarter_quads[static_cast<size_t>(i)];
    c.line(entry.name + "  " + std::to_string(entry.size));
  }
}

}  // namespace

void run_pipeline(KelpanState& state, const std::vector<std::string>& args) {
  read_environment(state);
  if (!parse_command_line(state, args)) usage_stop(state);
  create_color_table(state);
  host_check(state);
  probe_output(state);
  load_boundary(state);
  // Placed ahead of the grid scan, so an area too large for one image is refused before any header
  // is read.
  check_image_size(state);

  Console& c = state.console;
  state.quad_count = 0;
  c.clear_screen();
  c.line("Checking to see which Quads intersect, be patient...");
  scan_quads(state);
  if (state.quad_count < 1)
    fatal_message(state, "No Quads in Tarnia intesect with " + state.in_file_argument);
  for (int16_t q = 0; q < state.quad_count; ++q) c.line(state.quad_list[static_cast<size_t>(q)]);

  select_quarter_quads(state);
  // Clears leftovers before the sliver list and the scripts use the same temporary names.
  remove_temporary_files(state);

  open_script(state, "vorndoq1.vrc");
  // Fixes the numbering of the rasters: after this, entry 1 is the largest and belongs to the
  // first raster, so the list must not change again.
  order_quarter_quads(state);
  ingest_quarter_quads(state);
  if (state.stretch_requested) stretch_quarter_quads(state);
  if (state.clip_requested) rasterize_boundary(state);
  close_script(state);
  run_host(state, "vorndoq1.vrc");

  open_script(state, "vorndoq2.vrc");
  // The sizes can be checked only now, because the rasters come from the host's run of the first
  // script.
  verify_all_file_sizes(state);
  mosaic_quarter_quads(state);
  close_script(state);
  run_host(state, "vorndoq2.vrc");

  open_script(state, "vorndoq3.vrc");
  if (state.clip_requested) clip_doq(state);
  // Any output type other than G or T adds no export block.
  if (state.output_type == 'G') export_erdas(state);
  if (state.output_type == 'T') export_tiff(state);
  close_script(state);
  run_host(state, "vorndoq3.vrc");
  // Looks for the result while the temporary files still exist; the clean-up follows.
  require_host_result(state, "vorndoq3.vrc", result_file_name(state));

  remove_temporary_files(state);
}

}  // namespace vorn::kelpan
