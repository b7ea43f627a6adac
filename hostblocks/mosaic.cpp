/*
 * Writes the blocks that bring all sheets onto the grid of sheet 1 and join them into output_name.
 * The sheets are the temporary rasters t$1.vrn onwards, numbered from 1 to sheet_count.
 * mosaic_quarter_quads aligns them first, then renames sheet 1 to serve as the base, so no block
 * after that may refer to t$1.vrn.
 */
#include "hostblocks/mosaic.hpp"

#include <algorithm>
#include <string>

#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "common/previous_result.hpp"
#include "hostblocks/blocks.hpp"

namespace vorn {

namespace {

// The host's mosaic takes at most ten rasters: the base and nine overlays.
constexpr int kMosaicBatch = 10;

void align_to_first(RunState& state, const std::string& raster) {
  script_line(state, "Command: al");
  script_line(state, "Base file: t$1.vrn");
  script_line(state, "File to align: " + raster);
}

}  // namespace

void align_quarter_quads(RunState& state) {
  const int n = state.sheet_count;
  // The profiles differ in whether a sheet's header is edited after its own alignment or all
  // headers before the first one. In both orders sheet 1 is edited before anything is aligned to
  // it.
  if (state.profile.align_order == AlignOrder::align_then_edit) {
    script_line(state, "Command: head,t$1.vrn 1,1,,,,,,,255");
    for (int i = 2; i <= n; ++i) {
      const std::string raster = temp_raster_name(static_cast<int16_t>(i));
      align_to_first(state, raster);
      script_line(state, "Command: head," + raster + ",,,,,,,,,255");
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    script_line(state,
                "Command: HEAD " + temp_raster_name(static_cast<int16_t>(i)) + " 1,1,,,,,,,255");
  }
  for (int i = 2; i <= n; ++i) {
    align_to_first(state, temp_raster_name(static_cast<int16_t>(i)));
  }
}

void mosaic_quarter_quads(RunState& state) {
  align_quarter_quads(state);
  // The old result and a leftover base file are dealt with here, ahead of the renames below that
  // need both names.
  free_result_name(state, state.output_name);
  delete_file("basefile.vrn");
  const int n = state.sheet_count;
  script_line(state, "Command: rename");
  script_line(state, "Old file: t$1.vrn");
  // A single sheet needs no mosaic: the rename alone turns it into the output.
  if (n <= 1) {
    script_line(state, "New file: " + state.output_name);
    return;
  }
  script_line(state, "New file: basefile.vrn");
  int i = 1;
  do {
    // Here i is the last sheet already contained in the base. With 12 sheets the first batch has
    // last = 10 and joins 10 files; the second starts at i = 10, has last = 12 and joins 3: the
    // base and sheets 11 and 12.
    const int last = std::min(i + kMosaicBatch - 1, n);
    // From the second batch on, the previous result is the new base.
    if (i > 1) erase_and_rename(state, "basefile.vrn", state.output_name);
    script_line(state, "Command: mos");
    script_line(state, "DGT or VORN file: E");
    // Has to be written before the inner loop, which moves i up to last; the count is the base
    // plus last - i overlays.
    script_line(state, "Number of old files: " + std::to_string(last - i + 1));
    script_line(state, "Base file: basefile");
    while (i < last) {
      ++i;
      script_line(state, "Overlay file: " + temp_raster_name(static_cast<int16_t>(i)));
    }
    script_line(state, "New file: " + state.output_name);
    script_line(state, "Description: Created in mosaic_quarter_quads");
  } while (i < n);
}

}  // namespace vorn
