/*
 * Writes the host script lines that turn a boundary into a raster, widen it by the buffer when one
 * is on, and clip the output image by it. Nothing is run here: script_line only adds commands to a
 * script that must already be open, while file checks and the relabelled DGT copy happen at once.
 * The steps hand over through fixed work names, above all tmp$rast, so each helper must leave its
 * result under that name for the next.
 */
#include "aoi/clip.hpp"

#include <string>

#include "aoi/dgt_record.hpp"
#include "aoi/real_to_int.hpp"
#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "hostblocks/blocks.hpp"
#include "hostblocks/size_check.hpp"

namespace vorn {

namespace {

// Above this height in cells the host cannot rasterise the shape polygon at
// the output cell size.
constexpr double kKelpanShapeHeightLimit = 16000;
// Written at once by the copy but read only when the script runs, so both sides must use this one
// name.
constexpr const char* kBoundaryCopy = "tmp$dgt.dgt";

// Leaves the import dialogue one answer short: the caller must write the cell size line next, in
// its own number format.
void shape_import(RunState& state, const char* prompt) {
  script_line(state, "Command: imp");
  script_line(state, "VORN7 file type: 1");
  script_line(state, "Import file type: 9");
  script_line(state, prompt + state.shp_name);
  script_line(state, "New VORN file: TMP$RAST");
  script_line(state, "Description: ");
}

// The relabelled copy must have been made before the script runs; the original DGT name appears
// only in the description.
void raster_from_boundary_copy(RunState& state) {
  script_line(state, "Command: raster");
  script_line(state, std::string("Digitizer file: ") + kBoundaryCopy);
  script_line(state, "Cell width: " + fixed(state.cell_size, 8, 4));
  script_line(state, "Polygon or Line/point file: P");
  script_line(state, "VORN file: tmp$rast");
  script_line(state, "Description: Rasterize " + state.dgt_name + " to use it to clip");
}

// With a cell size of 2, a height of 15999.5 cells imports directly at 2, while 16000 imports at 4
// and is resampled by 2.
void kelpan_shape_raster(RunState& state) {
  shape_import(state, "Shape file: ");
  if (state.height_cells < kKelpanShapeHeightLimit) {
    script_line(state, "Vorn file cell size: " + int_field(round_half_even(state.cell_size)));
    return;
  }
  // Made at twice the cell size, then resampled back to it.
  script_line(state, "Vorn file cell size: " + sci23(state.cell_size * 2.0));
  // Nearest neighbour brings in no blended values, so cells of 1 stay 1 for the clip.
  script_line(state, "Command: resc");
  script_line(state, "Old file: tmp$rast.VRN");
  script_line(state, "Enter resampling option, Nearest neighbor or Bilinear: N");
  script_line(state, "Row(y) scale factor:      2.000000");
  script_line(state, "Column(x) scale factor:      2.000000");
  script_line(state, "New file: tmp$resc");
  // The resampled raster takes over the name tmp$rast, so later steps need not know which way it
  // was made.
  erase_and_rename(state, "tmp$rast", "tmp$resc.vrn");
}

// Head edit of the output, align of the boundary raster to it, clip, and the
// clipped raster in the output's place.
void clip_output(RunState& state) {
  script_line(state, "Command: HEAD " + state.output_name + " 1,1,,,,,,,,6553");
  script_line(state, "Command: al");
  // The output is the base, so the boundary raster is fitted to it and the image itself is not
  // shifted.
  script_line(state, "Base file: " + state.output_name);
  script_line(state, "File to align: tmp$rast");
  script_line(state, "Command: clip");
  script_line(state, "Clip file: tmp$rast");
  script_line(state, "Old file: " + state.output_name);
  script_line(state, "New file: tmp$clip.VRN");
  script_line(state, "Description: result from clip in clip_doq");
  // Matches the label that the relabelling copy gives to every non-zero label of a DGT.
  script_line(state, "Clip value: 1");
  script_line(state, "Command: erase");
  script_line(state, "File: tmp$rast");
  erase_and_rename(state, state.output_name, "tmp$clip.vrn");
}

}  // namespace

void rasterize_boundary(RunState& state) {
  if (file_exists(state.shp_name)) {
    kelpan_shape_raster(state);
  } else {
    // A DGT or DXF boundary is rasterised from its relabelled copy, as the DRG
    // tools do; a DXF-made DGT is gone by now, its bytes were kept.
    if (state.boundary_dgt_bytes)
      dgt::relabel_copy_bytes(*state.boundary_dgt_bytes, kBoundaryCopy);
    else
      copy_boundary_dgt(state.dgt_name, kBoundaryCopy);
    raster_from_boundary_copy(state);
  }
  // Has to follow the rasterising, since the window command reads TMP$RAST and the buffered result
  // replaces it.
  if (state.buffer_on) buffer_raster(state);
  script_line(state, "Command: HEAD tmp$rast 1,1,,,,,,,,6553");
}

void clip_doq(RunState& state) {
  // Both rasters are checked on disk now, so the script that makes the boundary raster must have
  // been run before this call.
  if (state.profile.boundary_raster_made_first) {
    verify_file_size(state, state.output_name);
    verify_file_size(state, "tmp$rast.vrn");
    clip_output(state);
    return;
  }
  // The limit is exclusive: a height equal to it already goes by the DGT.
  bool shape =
      file_exists(state.shp_name) && state.height_cells < state.profile.shape_clip_height_limit;
  if (shape) {
    shape_import(state, "Shape (polygon) file: ");
    script_line(state, "Vorn file cell size: " + fixed(state.cell_size, 8, 4));
  } else {
    // Needs the DGT on disk. A shape boundary too high for the import can still come here, because
    // convert_shape_boundary leaves its converted DGT in place.
    copy_boundary_dgt(state.dgt_name, kBoundaryCopy);
    raster_from_boundary_copy(state);
    script_line(state, "Command: HEAD TMP$RAST.VRN ,,,,,,,,,6553");
  }
  if (state.buffer_on) buffer_raster(state);
  clip_output(state);
  script_line(state, "Command: HEAD " + state.output_name + " 1,1,,,,,,,,");
}

// The window takes aoi_extent as it stands and adds no margin, so the extent must already be
// widened for the buffer to have room to grow.
void buffer_raster(RunState& state) {
  const AoiExtent& a = state.aoi_extent;
  script_line(state, "Command: window");
  script_line(state, "Window VORN or DGT file: E");
  script_line(state, "Old file: TMP$RAST.VRN");
  script_line(state, "Use Row/column or X/Y coordinates: X");
  script_line(state, "Top Y coordinate: " + int_field(a.y_max, 7));
  script_line(state, "Bottom Y coordinate: " + int_field(a.y_min, 7));
  script_line(state, "Left X coordinate: " + int_field(a.x_min, 6));
  script_line(state, "Right X coordinate: " + int_field(a.x_max, 6));
  script_line(state, "New file: tmp$wind.VRN");
  script_line(state, "Description: window for buffer in buffer_raster");
  script_line(state, "Command: HEAD " + state.output_name + " 1,1,,,,,,,,-1");
  script_line(state, "Command: buffer");
  script_line(state, "Old file: tmp$wind.VRN");
  script_line(state, "New file: tmp$buff.VRN");
  script_line(state, "Description: buffer results in buffer_raster");
  // Buffer width in cells plus one, cut to a whole number: 100 / 30 + 1 = 4.33 gives 4, and an
  // exact 10 / 2 + 1 gives 6. A buffer narrower than one cell still gets radius 1.
  const int32_t radius = truncate_to_int32(state.buffer_width / state.cell_size + 1.0);
  script_line(state, "Radius: " + int_field(radius, 4));
  script_line(state, "Direction: 15");
  erase_and_rename(state, "tmp$rast", "tmp$buff.vrn");
}

}  // namespace vorn
