// A rasterised polygon is kept as its outline until a command needs its
// cells: al and resc move it to another lattice without painting, clip reads
// its rows through the outline, and a clip whose source is erased is made
// only where read (a window makes its own rows). Every file must be the one
// the same commands give when the mask was painted at once (made in one run,
// read back in the next) and each clip made whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/commands/raster_command.hpp"
#include "host/engine.hpp"
#include "host/io/dgt_file.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "host/tests/boundary_fixtures.hpp"
#include "host/tests/dgt_fixtures.hpp"
#include "platform/path.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using Lines = std::vector<std::string>;

using test::dgt_line;

// A polygon with a hole, label 1, about 200 m across.
DgtFile area() {
  DgtFile file;
  file.west = 500003.3;
  file.south = 4870001.7;
  file.east = 500201.1;
  file.north = 4870210.8;
  file.records = {dgt_line({{500003.3, 4870001.7},
                            {500201.1, 4870011.9},
                            {500187.4, 4870163.2},
                            {500091.6, 4870210.8},
                            {500011.2, 4870140.3}}),
                  dgt_line({}, 1),
                  dgt_line({{500060.7, 4870060.3},
                            {500130.2, 4870055.9},
                            {500120.4, 4870120.6},
                            {500070.1, 4870110.2}})};
  return file;
}

Lines raster_mask(const std::string& cell) {
  return {"Command: raster",     "Digitizer file: tmp$dgt.dgt",
          "Cell width: " + cell, "Polygon or Line/point file: P",
          "VORN file: tmp$rast", "Description: the mask"};
}

Lines clip_base() {
  return {"Command: clip",          "Clip file: tmp$rast",  "Old file: BASE",
          "New file: tmp$clip.VRN", "Description: clipped", "Clip value: 1"};
}

Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class UnpaintedMask : public ::testing::Test {
 protected:
  void SetUp() override { register_all_commands(); }

  int run(const Lines& lines) {
    vorn::test::ScopedCwd cwd(dir_.path());
    std::ostringstream out;
    return run_script_text(vorn::test::crlf(lines), dir_.path() + "/", out, err_);
  }
  // A base of varied cells with its north-west corner at (west, north).
  void write_base(double cell, double west, double north) {
    Raster base = make_raster(static_cast<int32_t>(260 / cell), static_cast<int32_t>(330 / cell),
                              west + cell / 2, north - cell / 2, cell, cell);
    for (size_t k = 0; k < base.cell_count(); ++k) base.cells[k] = static_cast<uint8_t>(k % 254);
    write_vorn(dir_ / "BASE.VRN", base);
  }
  // Every raster file of the directory but the base, name and bytes.
  std::vector<std::pair<std::string, std::string>> files() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".VRN" && name != "BASE.VRN")
        out.emplace_back(name, vorn::test::read_file(entry.path().string()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  vorn::test::TempDir dir_;
  std::ostringstream err_;
};

TEST_F(UnpaintedMask, GivesTheFilesOfAMaskPaintedAtOnce) {
  struct Case {
    const char* what;
    const char* cell;  // of the mask
    double base_cell;
    double west, north;  // of the base
    Lines after;         // what the script does with the mask
  };
  const Case cases[] = {
      {"clip on the mask's own lattice", "2", 2, 499990, 4870230, clip_base()},
      {"clip onto another lattice", "2", 2, 499990.5, 4870230.5, clip_base()},
      {"head edits, al, clip: the sheet tools' order", "2.4384", 2.4384, 499989.123, 4870231.777,
       join({{"Command: HEAD TMP$RAST.VRN ,,,,,,,,,6553", "Command: HEAD BASE 1,1,,,,,,,,6553",
              "Command: al", "Base file: BASE", "File to align: tmp$rast"},
             clip_base(),
             {"Command: erase", "File: tmp$rast"}})},
      {"a new offsite value before the clip", "2", 2, 499990, 4870230,
       join({{"Command: HEAD tmp$rast ,,,,,,,,0"}, clip_base()})},
      {"moved by a head edit: its painted cells clip", "2", 2, 499990.5, 4870230.5,
       join({{"Command: HEAD tmp$rast ,,4870300,,499950,,,,"}, clip_base()})},
      {"made at twice the cell size and resampled", "4", 2, 499990.5, 4870230.5,
       join({{"Command: resc", "Old file: tmp$rast",
              "Enter resampling option, Nearest neighbor or Bilinear: N", "Row(y) scale factor: 2",
              "Column(x) scale factor: 2", "New file: tmp$resc", "Command: erase", "File: tmp$rast",
              "Command: rename", "Old file: tmp$resc.vrn", "New file: tmp$rast"},
             clip_base()})},
      {"a clip whose source is erased, then windowed: MORVIK's order", "2.4384", 2.4384, 499989.123,
       4870231.777,
       join({{"Command: al", "Base file: BASE", "File to align: tmp$rast"},
             clip_base(),
             {"Command: erase",
              "File: tmp$rast",
              "Command: erase",
              "File: BASE",
              "Command: rename",
              "Old file: tmp$clip.vrn",
              "New file: t$1",
              "Command: wind",
              "Window VORN or DGT file: E",
              "Old file: t$1",
              "Use Row/column or X/Y coordinates: X",
              "Top Y coordinate: 4870190.2",
              "Bottom Y coordinate: 4870040.9",
              "Left X coordinate: 500020.3",
              "Right X coordinate: 500150.8",
              "New file: tmp$wind.VRN",
              "Description:",
              "Command: erase",
              "File: t$1",
              "Command: rename",
              "Old file: tmp$wind.vrn",
              "New file: t$1.vrn"}})},
      {"a clip whose source is erased, windowed by rows beyond it, then read whole", "2", 2,
       499990.5, 4870230.5,
       join({clip_base(),
             {"Command: erase", "File: BASE", "Command: wind", "Window VORN or DGT file: E",
              "Old file: tmp$clip", "Use Row/column or X/Y coordinates: R", "First row: -5",
              "Last row: 40", "First column: 20", "Last column: 300", "New file: PART",
              "Description:", "Command: stretch", "File to contrast stretch: tmp$clip",
              "New file: WHOLE", "Description:", "New black level: 10", "New white level: 200"}})},
      {"large: a narrow window of a clip whose source is erased, the clip left to the end",
       "0.24384", 0.24384, 499989.123, 4870231.777,
       join({{"Command: al", "Base file: BASE", "File to align: tmp$rast"},
             clip_base(),
             {"Command: erase", "File: tmp$rast", "Command: erase", "File: BASE", "Command: wind",
              "Window VORN or DGT file: E", "Old file: tmp$clip",
              "Use Row/column or X/Y coordinates: R", "First row: -3", "Last row: 1100",
              "First column: 600", "Last column: 604", "New file: PART", "Description:"}})},
      {"a clip whose source is erased, left to the end of the run", "2", 2, 499990, 4870230,
       join({clip_base(),
             {"Command: HEAD tmp$rast ,,,,,,,,,6553", "Command: erase", "File: BASE"}})},
      {"renamed and left to the end of the run",
       "2",
       2,
       499990,
       4870230,
       {"Command: rename", "Old file: tmp$rast", "New file: MASK2.VRN"}},
      {"read by another command",
       "2",
       2,
       499990,
       4870230,
       {"Command: stretch", "File to contrast stretch: tmp$rast", "New file: tmp$clip",
        "Description:", "New black level: 10", "New white level: 200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> painted, unpainted;
    for (bool two_runs : {true, false}) {
      for (const auto& file : files()) std::remove((dir_ / file.first).c_str());
      write_dgt((dir_ / "tmp$dgt.dgt").c_str(), area());
      write_base(c.base_cell, c.west, c.north);
      if (two_runs) {
        // Made and written in one run: read back painted in the next.
        // A head edit of the source after each clip keeps its cells: the
        // clip is then made whole at once.
        Lines after;
        for (const std::string& l : c.after) {
          after.push_back(l);
          if (l == "Clip value: 1") after.push_back("Command: HEAD BASE ,,,,,,,,,1");
        }
        ASSERT_EQ(run(join({raster_mask(c.cell), {"Command: q"}})), 0) << err_.str();
        ASSERT_EQ(run(join({after, {"Command: q"}})), 0) << err_.str();
        painted = files();
      } else {
        ASSERT_EQ(run(join({raster_mask(c.cell), c.after, {"Command: q"}})), 0) << err_.str();
        unpainted = files();
      }
    }
    ASSERT_FALSE(painted.empty());
    ASSERT_EQ(unpainted.size(), painted.size());
    for (size_t k = 0; k < painted.size(); ++k) {
      EXPECT_EQ(unpainted[k].first, painted[k].first);
      EXPECT_TRUE(unpainted[k].second == painted[k].second) << painted[k].first << " differs";
    }
  }
}

// The mask as a drawing, for imp type 9.
void write_area_dxf(const std::string& path) {
  std::vector<test::DxfEntity> entities;
  for (size_t k : {size_t{0}, size_t{2}}) entities.push_back({false, area().records[k].points});
  test::write_dxf(path, entities);
}

Lines imp_mask(const std::string& cell) {
  return {"Command: imp",
          "VORN7 file type: 1",
          "Import file type: 9",
          "Shape file: AREA.DXF",
          "New VORN file: TMP$RAST",
          "Description: ",
          "Vorn file cell size: " + cell};
}

Lines window_mask(const std::vector<std::string>& bounds) {
  Lines l = {"Command: window", "Window VORN or DGT file: E", "Old file: TMP$RAST.VRN",
             std::string("Use Row/column or X/Y coordinates: ") + (bounds[0] == "R" ? "R" : "X")};
  const char* xy[] = {
      "Top Y coordinate: ", "Bottom Y coordinate: ", "Left X coordinate: ", "Right X coordinate: "};
  const char* rc[] = {"First row: ", "Last row: ", "First column: ", "Last column: "};
  for (size_t k = 0; k < 4; ++k) l.push_back((bounds[0] == "R" ? rc[k] : xy[k]) + bounds[k + 1]);
  l.insert(l.end(), {"New file: tmp$wind.VRN", "Description: window for buffer"});
  return l;
}

Lines buffer_of(const std::string& source, int radius, int direction) {
  return {"Command: buffer",
          "Old file: " + source,
          "New file: tmp$buff.VRN",
          "Description: buffer results",
          "Radius: " + std::to_string(radius),
          "Direction: " + std::to_string(direction)};
}

// KELPAN's area mask (imp type 9 at the cell size, or at twice it and
// resampled, windowed to the area and buffered) and the sheet tools' (the
// buffered mask aligned to the image and clipping it) are kept as rows until
// written. Each file must be the one the same commands give in one engine
// run per step, every intermediate written and read back as cells; and the
// buffer must be the cells buffer's search of every gap cell gives.
TEST_F(UnpaintedMask, ABufferedMaskGivesTheCellsOfAPaintedOne) {
  const Lines resampled = {"Command: resc",
                           "Old file: tmp$rast.VRN",
                           "Enter resampling option, Nearest neighbor or Bilinear: N",
                           "Row(y) scale factor:      2.000000",
                           "Column(x) scale factor:      2.000000",
                           "New file: tmp$resc",
                           "Command: erase",
                           "File: tmp$rast",
                           "Command: rename",
                           "Old file: tmp$resc.vrn",
                           "New file: tmp$rast"};
  const Lines sheet_clip = {"Command: erase",
                            "File: tmp$rast",
                            "Command: rename",
                            "Old file: tmp$buff.vrn",
                            "New file: tmp$rast",
                            "Command: HEAD tmp$rast 1,1,,,,,,,,6553",
                            "Command: al",
                            "Base file: BASE",
                            "File to align: tmp$rast"};
  struct Case {
    const char* what;
    Lines mask;    // makes tmp$rast
    Lines window;  // of tmp$rast into tmp$wind, if any
    std::string buffered;
    int radius;
    int direction;
    Lines after;
  };
  const Case cases[] = {
      {"imp at the cell size, windowed beyond its west and south edges",
       imp_mask("2"),
       window_mask({"X", "4870190", "4869990", "499990", "500150"}),
       "tmp$wind.VRN",
       3,
       15,
       {}},
      {"imp at twice the cell size and resampled: KELPAN above 16,000 rows",
       join({imp_mask(" 4.00000000000000E+0000"), resampled}),
       window_mask({"X", "4870215", "4869995", "499998", "500205"}),
       "tmp$wind.VRN",
       26,
       15,
       {}},
      {"raster, windowed by rows beyond it, grown north and east",
       raster_mask("2"),
       window_mask({"R", "-3", "90", "10", "120"}),
       "tmp$wind.VRN",
       5,
       3,
       {}},
      {"imp, no window, grown south only", imp_mask("2.4384"), {}, "tmp$rast", 4, 4, {}},
      {"radius 0",
       imp_mask("2"),
       window_mask({"X", "4870100", "4870000", "500000", "500100"}),
       "tmp$wind.VRN",
       0,
       15,
       {}},
      {"the sheet tools' order: aligned to the image and clipping it", raster_mask("2"),
       window_mask({"X", "4870215", "4869995", "499998", "500205"}), "tmp$wind.VRN", 9, 15,
       join({sheet_clip, clip_base()})},
      {"an image of many values: searched",
       {},
       {"Command: window", "Window VORN or DGT file: E", "Old file: BASE",
        "Use Row/column or X/Y coordinates: R", "First row: 3", "Last row: 60", "First column: 5",
        "Last column: 90", "New file: tmp$wind.VRN", "Description:"},
       "tmp$wind.VRN",
       2,
       15,
       {}},
      {"a clip of an image, its rows not made: searched",
       raster_mask("2"),
       join({clip_base(), {"Command: erase", "File: BASE"}}),
       "tmp$clip.VRN",
       3,
       11,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lines buffered = buffer_of(c.buffered, c.radius, c.direction);
    std::vector<std::pair<std::string, std::string>> one_run, step_by_step;
    for (bool steps : {true, false}) {
      for (const auto& file : files()) std::remove((dir_ / file.first).c_str());
      write_dgt((dir_ / "tmp$dgt.dgt").c_str(), area());
      write_area_dxf(dir_ / "AREA.DXF");
      write_base(2, 499990, 4870230);
      if (steps) {
        for (const Lines* part : {&c.mask, &c.window, &buffered, &c.after})
          if (!part->empty()) {
            ASSERT_EQ(run(join({*part, {"Command: q"}})), 0) << err_.str();
          }
        step_by_step = files();
      } else {
        ASSERT_EQ(run(join({c.mask, c.window, buffered, c.after, {"Command: q"}})), 0)
            << err_.str();
        one_run = files();
        if (c.after.empty()) {
          const Raster source = read_vorn(dir_ / raster_file_name(c.buffered));
          const Raster searched = buffer(source, c.radius, c.direction);
          EXPECT_TRUE(read_vorn(dir_ / "tmp$buff.VRN").cells == searched.cells);
        }
      }
    }
    ASSERT_FALSE(step_by_step.empty());
    ASSERT_EQ(one_run.size(), step_by_step.size());
    for (size_t k = 0; k < step_by_step.size(); ++k) {
      EXPECT_EQ(one_run[k].first, step_by_step[k].first);
      EXPECT_TRUE(one_run[k].second == step_by_step[k].second)
          << step_by_step[k].first << " differs";
    }
  }
}

// A clip by a mask of cells (read from its file) whose source and mask are
// both erased before they are read again is made only when read; the files
// must be those of the clip made whole at once.
TEST_F(UnpaintedMask, AClipByAMaskOfCellsGivesTheCellsOfAWholeClip) {
  const Lines clip_and_export = {"Command: clip",
                                 "Clip file: MASK",
                                 "Old file: BASE",
                                 "New file: tmp$clip.VRN",
                                 "Description: clipped",
                                 "Clip value: 1",
                                 "Command: erase",
                                 "File: MASK",
                                 "Command: erase",
                                 "File: BASE",
                                 "Command: rename",
                                 "Old file: tmp$clip.vrn",
                                 "New file: BASE2",
                                 "Command: window",
                                 "Window VORN or DGT file: E",
                                 "Old file: BASE2",
                                 "Use Row/column or X/Y coordinates: R",
                                 "First row: 10",
                                 "Last row: 50",
                                 "First column: -4",
                                 "Last column: 70",
                                 "New file: PART",
                                 "Description:"};
  Lines mask_kept = clip_and_export;
  mask_kept.erase(mask_kept.begin() + 6, mask_kept.begin() + 8);  // MASK is not erased
  // The mask filled in its own cells before the clip is read: the clip must
  // not see the filled cells.
  Lines mask_changed = mask_kept;
  mask_changed.insert(
      mask_changed.begin() + 8,
      {"Command: FILL", "Old file: MASK", "New file: MASK2", "Description:", "Fill option: 1",
       "Maximum gap to fill: 40", "Command: erase", "File: MASK"});
  for (const Lines* script :
       {&clip_and_export, &std::as_const(mask_kept), &std::as_const(mask_changed)}) {
    std::vector<std::pair<std::string, std::string>> made_where_read, whole;
    for (bool at_once : {true, false}) {
      for (const auto& file : files()) std::remove((dir_ / file.first).c_str());
      write_base(2, 499990.5, 4870230.5);
      Raster mask = rasterize_dgt(area(), 2, "area");
      mask.outline = OutlineRef();  // cells, not a polygon
      write_vorn(dir_ / "MASK.VRN", mask);
      Lines lines = *script;
      // A head edit of the source after the clip has it made at once.
      if (at_once) lines.insert(lines.begin() + 6, "Command: HEAD BASE ,,,,,,,,,1");
      ASSERT_EQ(run(join({lines, {"Command: q"}})), 0) << err_.str();
      (at_once ? whole : made_where_read) = files();
    }
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(made_where_read, whole);
  }
}

TEST(UnpaintedWorkspace, PaintsOnlyWhenTheCellsAreRead) {
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  const Raster painted = rasterize_dgt(area(), 2, "area");
  DiskWorkspace w;
  put_unpainted_polygon(w, "mask", rasterize_dgt_unpainted(area(), 2, "area"));
  ASSERT_TRUE(w.unpainted("mask"));
  EXPECT_TRUE(w.unpainted("mask")->raster->cells.empty());
  // Header edits and renames keep it unpainted.
  w.get_header_mutable("mask").map_code = 6553;
  w.rename("mask", "other");
  EXPECT_FALSE(w.unpainted("mask"));
  ASSERT_TRUE(w.unpainted("other"));
  EXPECT_EQ(w.get_header("other").rows, painted.rows);
  EXPECT_TRUE(w.unpainted("other"));
  // Reading the cells paints them, as rasterize_dgt does.
  EXPECT_EQ(w.get("other").cells, painted.cells);
  EXPECT_FALSE(w.unpainted("other"));
  // A raster put over an unpainted one is not unpainted.
  put_unpainted_polygon(w, "third", rasterize_dgt_unpainted(area(), 2, "area"));
  w.put("third", painted);
  EXPECT_FALSE(w.unpainted("third"));
}

}  // namespace
}  // namespace vorn::host
