/*
 * Cuts each kept sheet down to its own cell, in two steps separated by a host run. First the
 * corners of every sheet go out as a closed ring in a point file, which the host imports as a
 * polygon and copy_boundary_dgt then copies under a dgt$$ name. Later the trim blocks, written
 * into a script that the caller has opened, rasterise that copy and clip the sheet with it. File
 * names carry the sheet's 1-based place in quad_table, which ties the two steps together.
 */
#include "morvik/sheet_boundaries.hpp"

#include "aoi/clip.hpp"
#include "common/format.hpp"
#include "common/host_driver.hpp"
#include "hostblocks/blocks.hpp"
#include "morvik/sheet_coords.hpp"
#include "morvik/sheet_scan.hpp"
#include "platform/file.hpp"

namespace vorn::morvik {

namespace {

constexpr const char* kScriptName = "vorn.vrc";

}  // namespace

// The widths are a contract with the import answers below: columns 1 to 8 hold the easting and 10
// to 18 the northing, so changing one means changing the other.
std::string point_file_line(const Corner& corner) {
  return fixed(corner.easting, 8, 1) + " " + fixed(corner.northing, 9, 1) + " 1";
}

std::string point_file_text(const SheetCorners& corners) {
  std::string text;
  // Index 0 comes twice so that the ring ends on the point it began with.
  for (size_t k : {0, 1, 2, 3, 0}) text += point_file_line(corners[k]) + "\r\n";
  return text;
}

void make_sheet_boundaries(MorvikState& state) {
  open_script(state, kScriptName);
  for (int16_t n = 1; n <= state.sheet_count; ++n) {
    std::string number = std::to_string(n);
    get_coords(state, quad_entry(state, n));
    {
      File points = File::open("pnt$" + number + ".pnt", File::Mode::create);
      points.write(point_file_text(state.sheet_corners));
      points.close();
    }
    script_line(state, "Command: imp");
    script_line(state, "VORN7 file type: 2");
    script_line(state, "Import file type: 5");
    script_line(state, "Point data file: pnt$" + number + ".PNT");
    script_line(state, "Points only or Lines and points: L");
    script_line(state, "X coordinate start column: 1");
    script_line(state, "X coordinate end column: 8");
    script_line(state, "Y coordinate start column: 10");
    script_line(state, "Y coordinate end column: 18");
    script_line(state, "ID start column (0 if none): 10");
    script_line(state, "ID end column: 10");
    script_line(state, "Class correspondence table: ");
    script_line(state, "DGT file: dgt$" + number + ".DGT");
  }
  // This script alone ends in a capital Q, so it is closed without close_script.
  script_line(state, "Command: Q");
  close_script_plain(state);
  run_host(state, kScriptName);
  // The host has to finish first, since its run creates the dgt$n files copied here.
  for (int16_t n = 1; n <= state.sheet_count; ++n) {
    std::string number = std::to_string(n);
    copy_boundary_dgt("dgt$" + number + ".dgt", "dgt$$" + number + ".dgt");
  }
}

// tmp$rast serves one sheet after another, so it is erased before the next round. The clipped
// result takes over the sheet's own name, and later blocks find the trimmed raster under t$n.
void write_sheet_trims(MorvikState& state) {
  for (int16_t n = 1; n <= state.sheet_count; ++n) {
    std::string sheet = "t$" + std::to_string(n);
    script_line(state, "Command: raster");
    script_line(state, "Digitizer file: dgt$$" + std::to_string(n) + ".dgt");
    script_line(state, "Cell width: " + fixed(kDrgCellSize, 8, 4));
    script_line(state, "Polygon or Line/point file: P");
    script_line(state, "VORN file: tmp$rast");
    script_line(state, "Description: Rasterize quad boundary to use it to clip");
    script_line(state, "Command: HEAD TMP$RAST.VRN ,,,,,,,,,6553");
    script_line(state, "Command: HEAD " + sheet + " 1,1,,,,,,,,6553");
    script_line(state, "Command: al");
    script_line(state, "Base file: " + sheet);
    script_line(state, "File to align: tmp$rast");
    script_line(state, "Command: clip");
    script_line(state, "Clip file: tmp$rast");
    script_line(state, "Old file: " + sheet);
    script_line(state, "New file: tmp$clip.VRN");
    script_line(state, "Description: result from clip in clip_doq");
    script_line(state, "Clip value: 1");
    script_line(state, "Command: erase");
    script_line(state, "File: tmp$rast");
    erase_and_rename(state, sheet, "tmp$clip.vrn");
  }
}

}  // namespace vorn::morvik
