/*
 * Checks the clip and buffer steps by comparing the script text they write with the expected
 * lines, and the relabelled DGT copy byte for byte. A test sets up a ScriptFixture with one tool's
 * profile, fills the run state, opens the script, calls one function and reads the script back.
 * The host is not run, so input files need only what the code itself looks at. Expected scripts
 * are put together from shared line lists, in the order the steps must follow.
 */
#include "aoi/clip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aoi/tests/dgt_builder.hpp"
#include "common/raster_header.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::crlf;
using test::DgtBuilder;
using test::ScriptFixture;
using Lines = std::vector<std::string>;

// Takes the left list by value, so the shared constants can be joined without being changed.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One record with six entries, then a label record with value 7 and no entries.
const std::string kBoundary =
    DgtBuilder(500000, 5000000, 510000, 5010000).record(2, 6).record(7, 0).str();
// Only the label 7 becomes 1; the 2 stays because its record carries coordinates.
const std::string kRelabelled =
    DgtBuilder(500000, 5000000, 510000, 5010000).record(2, 6).record(1, 0).str();

// The box of kBoundary widened by 100 on each side (500000 becomes 499900, 5010000 becomes
// 5010100), since buffer_raster does not widen the extent itself.
void set_area(RunState& s) {
  s.aoi_extent = {499900, 4999900, 510100, 5010100};
  s.output_name = std::string_view("OUT.VRN");
}

// The radius comes in already padded to four characters, so the tests also pin the field width.
// The closing erase and rename put the buffered raster back under tmp$rast.
Lines buffer_lines(const std::string& radius) {
  return {"Command: window",
          "Window VORN or DGT file: E",
          "Old file: TMP$RAST.VRN",
          "Use Row/column or X/Y coordinates: X",
          "Top Y coordinate: 5010100",
          "Bottom Y coordinate: 4999900",
          "Left X coordinate: 499900",
          "Right X coordinate: 510100",
          "New file: tmp$wind.VRN",
          "Description: window for buffer in buffer_raster",
          "Command: HEAD OUT.VRN 1,1,,,,,,,,-1",
          "Command: buffer",
          "Old file: tmp$wind.VRN",
          "New file: tmp$buff.VRN",
          "Description: buffer results in buffer_raster",
          "Radius: " + radius,
          "Direction: 15",
          "Command: erase",
          "File: tmp$rast",
          "Command: rename",
          "Old file: tmp$buff.vrn",
          "New file: tmp$rast"};
}

// 100 / 30 + 1 = 4.33, cut to 4.
TEST(BufferRaster, WindowThenBuffer) {
  ScriptFixture f(kelpan::profile);
  set_area(f.state);
  f.state.buffer_width = 100;
  f.state.cell_size = 30;
  f.open();
  buffer_raster(f.state);
  EXPECT_EQ(f.script(), crlf(buffer_lines("   4")));
}

TEST(BufferRaster, RadiusInCells) {
  struct RadiusCase {
    int16_t width;
    double cell_size;
    const char* radius;
  };
  // Covers exact and inexact quotients: 10 / 2 + 1 = 6, 100 / 2.4384 + 1 = 42.01 gives 42, and 1 /
  // 25.4 + 1 = 1.04 gives 1. The last case gives 32768, which leaves the 16-bit range and fills
  // more than the four-character field without being cut.
  const std::vector<RadiusCase> cases = {
      {100, 30, "Radius:    4"},     {10, 2, "Radius:    6"},   {10, 2.4384, "Radius:    5"},
      {100, 2.4384, "Radius:   42"}, {1, 25.4, "Radius:    1"}, {32767, 1, "Radius: 32768"},
  };
  for (const RadiusCase& c : cases) {
    ScriptFixture f(morvik::profile);
    set_area(f.state);
    f.state.buffer_width = c.width;
    f.state.cell_size = c.cell_size;
    f.open();
    buffer_raster(f.state);
    // The line end is part of the search, so a radius of 4 cannot match the start of a longer
    // number.
    EXPECT_NE(f.script().find(std::string(c.radius) + "\r\n"), std::string::npos) << c.radius;
  }
}

// Ends before the cell size line, which is where the two KELPAN forms part.
const Lines kKelpanShapeImport = {
    "Command: imp",         "VORN7 file type: 1",      "Import file type: 9",
    "Shape file: PARK.SHP", "New VORN file: TMP$RAST", "Description: "};

// Tests both sides of the 16000-cell limit with a cell size of 2. Just below it the size is
// written as a plain 2; at the limit the import uses 4 and a resampling by 2 follows.
TEST(RasterizeBoundary, KelpanShapeFormsByHeight) {
  struct FormCase {
    double height_cells;
    Lines lines;
  };
  const std::vector<FormCase> cases = {
      {15999.5, kKelpanShapeImport + Lines{"Vorn file cell size: 2"}},
      {16000,
       kKelpanShapeImport + Lines{"Vorn file cell size:  4.00000000000000E+0000", "Command: resc",
                                  "Old file: tmp$rast.VRN",
                                  "Enter resampling option, Nearest neighbor or Bilinear: N",
                                  "Row(y) scale factor:      2.000000",
                                  "Column(x) scale factor:      2.000000", "New file: tmp$resc",
                                  "Command: erase", "File: tmp$rast", "Command: rename",
                                  "Old file: tmp$resc.vrn", "New file: tmp$rast"}},
  };
  for (const FormCase& c : cases) {
    ScriptFixture f(kelpan::profile);
    // Only the presence of the file decides the branch, so its content does not matter.
    test::write_file(f.dir / "PARK.SHP", "shape");
    set_area(f.state);
    f.state.shp_name = std::string_view("PARK.SHP");
    f.state.cell_size = 2;
    f.state.height_cells = c.height_cells;
    f.open();
    rasterize_boundary(f.state);
    EXPECT_EQ(f.script(), crlf(c.lines + Lines{"Command: HEAD tmp$rast 1,1,,,,,,,,6553"}))
        << c.height_cells;
  }
}

// The digitizer file is the relabelled copy, while the boundary's own name shows only in the
// description. The cell size is passed as finished text, eight characters wide with four decimals.
Lines raster_lines(const std::string& cell, const std::string& dgt_name) {
  return {"Command: raster",     "Digitizer file: tmp$dgt.dgt",
          "Cell width: " + cell, "Polygon or Line/point file: P",
          "VORN file: tmp$rast", "Description: Rasterize " + dgt_name + " to use it to clip"};
}

TEST(RasterizeBoundary, KelpanDgtBoundaryIsRasterisedFromItsCopy) {
  ScriptFixture f(kelpan::profile);
  test::write_file(f.dir / "PARK.DGT", kBoundary);
  set_area(f.state);
  f.state.dgt_name = std::string_view("PARK.DGT");
  f.state.cell_size = 30;
  f.state.buffer_on = true;
  f.state.buffer_width = 100;
  f.open();
  rasterize_boundary(f.state);
  // The order matters: the raster is made first, then buffered, and the head edit comes last so
  // that it applies to the buffered raster.
  EXPECT_EQ(f.script(), crlf(raster_lines(" 30.0000", "PARK.DGT") + buffer_lines("   4") +
                             Lines{"Command: HEAD tmp$rast 1,1,,,,,,,,6553"}));
  EXPECT_EQ(test::read_file(f.dir / "tmp$dgt.dgt"), kRelabelled);
}

// A DXF boundary's DGT is deleted after its extent is read; the copy comes
// from the bytes kept then.
TEST(RasterizeBoundary, KelpanDxfBoundaryUsesTheKeptBytes) {
  ScriptFixture f(kelpan::profile);
  set_area(f.state);
  f.state.dxf_name = std::string_view("PARK.DXF");
  f.state.dgt_name = std::string_view("PARK.DGT");
  // PARK.DGT is not written to disk in this test, so the copy can come only from these bytes; the
  // name is still needed for the description line.
  f.state.boundary_dgt_bytes = kBoundary;
  f.state.cell_size = 5;
  f.open();
  rasterize_boundary(f.state);
  EXPECT_EQ(f.script(), crlf(raster_lines("  5.0000", "PARK.DGT") +
                             Lines{"Command: HEAD tmp$rast 1,1,,,,,,,,6553"}));
  EXPECT_EQ(test::read_file(f.dir / "tmp$dgt.dgt"), kRelabelled);
}

// A header with no cell data behind it. Running from 1 to 1001 leaves 1000 steps over 2000 units
// in each direction, which agrees with the cell size of 2 that the tests set.
void write_consistent_raster(const std::string& path) {
  RasterHeader h{1, 1001, 1, 1001, 5002000, 5000000, 500000, 502000};
  std::string bytes(kRasterHeaderSize, '\0');
  encode_raster_header(h, reinterpret_cast<unsigned char*>(bytes.data()));
  test::write_file(path, bytes);
}

// The first erase removes the boundary raster and the second the unclipped output, whose name the
// clip result then takes.
const Lines kClipLines = {"Command: HEAD OUT.VRN 1,1,,,,,,,,6553",
                          "Command: al",
                          "Base file: OUT.VRN",
                          "File to align: tmp$rast",
                          "Command: clip",
                          "Clip file: tmp$rast",
                          "Old file: OUT.VRN",
                          "New file: tmp$clip.VRN",
                          "Description: result from clip in clip_doq",
                          "Clip value: 1",
                          "Command: erase",
                          "File: tmp$rast",
                          "Command: erase",
                          "File: OUT.VRN",
                          "Command: rename",
                          "Old file: tmp$clip.vrn",
                          "New file: OUT.VRN"};

TEST(ClipDoq, KelpanChecksSizesThenClips) {
  ScriptFixture f(kelpan::profile);
  set_area(f.state);
  f.state.cell_size = 2;
  write_consistent_raster(f.dir / "OUT.VRN");
  // Written in upper case while clip_doq asks for tmp$rast.vrn, so the lookup must not depend on
  // case.
  write_consistent_raster(f.dir / "TMP$RAST.VRN");
  f.open();
  clip_doq(f.state);
  EXPECT_EQ(f.script(), crlf(kClipLines));
  // Consistent rasters pass the size checks without any message.
  EXPECT_EQ(f.out(), "");
}

// OUT.VRN is present and consistent, so the stop and its message must come from the boundary
// raster, which is checked second.
TEST(ClipDoq, KelpanMissingBoundaryRasterIsFatal) {
  ScriptFixture f(kelpan::profile);
  set_area(f.state);
  f.state.cell_size = 2;
  write_consistent_raster(f.dir / "OUT.VRN");
  f.open();
  EXPECT_THROW(clip_doq(f.state), FatalStop);
  EXPECT_EQ(f.out(), "\nFatal Error in verify_file_size for VORN file=tmp$rast.vrn\n");
}

// The profile is held by reference, so it must outlive the case; the tools' shared profile objects
// do.
struct DrgClipCase {
  const char* what;
  const ToolProfile& tool;
  bool shape;
  double height_cells;
  double cell_size;
  bool buffer;
  Lines lines;
};

TEST(ClipDoq, DrgToolsRasteriseAndClip) {
  const Lines shape_import = {"Command: imp",
                              "VORN7 file type: 1",
                              "Import file type: 9",
                              "Shape (polygon) file: PARK.SHP",
                              "New VORN file: TMP$RAST",
                              "Description: "};
  const Lines dgt_raster =
      raster_lines("  2.4384", "PARK.DGT") + Lines{"Command: HEAD TMP$RAST.VRN ,,,,,,,,,6553"};
  const Lines tail = kClipLines + Lines{"Command: HEAD OUT.VRN 1,1,,,,,,,,"};
  // MORVIK still imports the shape at 40000 cells, while TASHEN does so at 38599.9 but turns to
  // the DGT at 38600, showing that its limit is exclusive. The buffered case expects radius 42,
  // from 100 / 2.4384 + 1.
  const std::vector<DrgClipCase> cases = {
      {"MORVIK shape", morvik::profile, true, 40000, 2.4384, false,
       shape_import + Lines{"Vorn file cell size:   2.4384"} + tail},
      {"MORVIK DGT with buffer", morvik::profile, false, 100, 2.4384, true,
       dgt_raster + buffer_lines("  42") + tail},
      {"TASHEN shape below the limit", tashen::profile, true, 38599.9, 10.16, false,
       shape_import + Lines{"Vorn file cell size:  10.1600"} + tail},
      {"TASHEN shape at the limit", tashen::profile, true, 38600, 2.4384, false, dgt_raster + tail},
  };
  for (const DrgClipCase& c : cases) {
    ScriptFixture f(c.tool);
    set_area(f.state);
    // Present in every case, so a shape case shows that the shape is preferred, and the case at
    // the limit has a DGT to fall back on.
    test::write_file(f.dir / "PARK.DGT", kBoundary);
    if (c.shape) {
      test::write_file(f.dir / "PARK.SHP", "shape");
      f.state.shp_name = std::string_view("PARK.SHP");
    }
    f.state.dgt_name = std::string_view("PARK.DGT");
    f.state.height_cells = c.height_cells;
    f.state.cell_size = c.cell_size;
    f.state.buffer_on = c.buffer;
    // Set for every case; buffer_on alone decides whether the buffer lines appear.
    f.state.buffer_width = 100;
    f.open();
    clip_doq(f.state);
    EXPECT_EQ(f.script(), crlf(c.lines)) << c.what;
    bool rastered = std::find(c.lines.begin(), c.lines.end(), "Command: raster") != c.lines.end();
    // The copy must exist exactly when the script rasterises it, so a shape import must not leave
    // one behind.
    EXPECT_EQ(test::file_exists(f.dir / "tmp$dgt.dgt"), rastered) << c.what;
  }
}

// The same bytes as in the KELPAN test are expected, since both paths share one relabelling loop.
TEST(ClipDoq, DrgDgtCopyIsRelabelled) {
  ScriptFixture f(morvik::profile);
  set_area(f.state);
  test::write_file(f.dir / "PARK.DGT", kBoundary);
  f.state.dgt_name = std::string_view("PARK.DGT");
  f.state.cell_size = 2.4384;
  f.open();
  clip_doq(f.state);
  f.script();
  EXPECT_EQ(test::read_file(f.dir / "tmp$dgt.dgt"), kRelabelled);
}

}  // namespace
}  // namespace vorn
