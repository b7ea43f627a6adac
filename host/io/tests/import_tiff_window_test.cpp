// A sheet the script windows and then erases: the import writes only the
// window's cells, which must be those of the window of the whole sheet, with
// the same notes and failures as a whole import.
#include <gdal.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/import_dispatch.hpp"
#include "host/io/import_tiff.hpp"
#include "host/io/tests/tiff_damage.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/tests/import_fakes.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

constexpr int kWide = 1501;
// 3001 rows leave 5 after 428 strips of 7, 57 after 23 rows of 128-high tiles, and 9 after 187
// strips of 16.
constexpr int kHigh = 3001;  // more than one part, a short last strip
constexpr double kWest = 600000.0;
constexpr double kNorth = 4900000.0;
constexpr double kCell = 2.4384;

// A workspace that keeps results waiting, as a stretch's does.
class WaitingWorkspace : public test::MemoryWorkspace {
 public:
  bool keeps_waiting() const override { return true; }
  // Takes the raster over and replaces one already waiting under the same key. A pointer handed
  // out earlier by deferred() for that name is then no longer valid.
  void put_deferred(std::string_view name, DeferredRaster&& raster) override {
    waiting_[key(name)] = std::make_unique<DeferredRaster>(std::move(raster));
  }
  // Null when nothing waits under the name. The workspace keeps ownership of what the pointer
  // refers to.
  const DeferredRaster* deferred(std::string_view name) override {
    auto it = waiting_.find(key(name));
    return it == waiting_.end() ? nullptr : it->second.get();
  }

 private:
  // Kept apart from the rasters of the base class, so exists() stays false for a sheet that is
  // merely waiting.
  std::map<std::string, std::unique_ptr<DeferredRaster>> waiting_;
};

struct Sheet {
  const char* name;
  // Without the closing null, which write_sheet adds to its own copy.
  std::vector<const char*> options;
  std::optional<double> nodata;
  bool unique_white;  // no twin for white: its data cells are counted in a note
};

void write_sheet(const std::string& path, const Sheet& s) {
  GDALAllRegister();
  std::vector<const char*> options = s.options;
  options.push_back(nullptr);
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kWide, kHigh, 1,
                               GDT_Byte, const_cast<char**>(options.data()));
  ASSERT_NE(ds, nullptr);
  // No coordinate system is set, so the zone depends on the sheet's name, as in the tests of whole
  // imports.
  double gt[6] = {kWest, kCell, 0, kNorth, 0, -kCell};
  GDALSetGeoTransform(ds, gt);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (s.nodata) GDALSetRasterNoDataValue(band, *s.nodata);
  GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
  for (int i = 0; i < 256; ++i) {
    // With 250 to 254 white as well, data cells of 255 have a twin to move to and no note is due.
    // With unique_white they have none and are counted.
    const auto v = static_cast<short>(i >= 250 && !s.unique_white ? 255 : i);
    GDALColorEntry e{v, v, v, 255};
    GDALSetColorEntry(table, i, &e);
  }
  GDALSetRasterColorTable(band, table);
  GDALDestroyColorTable(table);
  std::vector<uint8_t> cells(static_cast<size_t>(kWide) * kHigh);
  uint32_t state = 777;
  for (uint8_t& v : cells) {
    // Unsigned arithmetic wraps, so the sequence is the same on each run. About one cell in 32
    // becomes 255 and the others lie in 0 to 39.
    state = state * 1664525u + 1013904223u;
    v = (state >> 24) < 8 ? 255 : static_cast<uint8_t>((state >> 16) % 40);
  }
  ASSERT_EQ(
      GDALRasterIO(band, GF_Write, 0, 0, kWide, kHigh, cells.data(), kWide, kHigh, GDT_Byte, 0, 0),
      CE_None);
  GDALClose(ds);
}

// Window corners by coordinates taking the cell centres of rows r0..r1 and
// columns c0..c1 (which may lie beyond the sheet).
struct Corners {
  double top, bottom, left, right;
};
// The centre of row r lies r + 0.5 cells below the north edge, so 0.4 and 0.6 put each edge a
// tenth of a cell outside the first and last centres. For rows 10 to 20 the top is 10.4 cells
// down, between the centres at 9.5 and 10.5. That margin keeps rounding from gaining or losing a
// row.
Corners corners(int r0, int r1, int c0, int c1) {
  return {kNorth - (r0 + 0.4) * kCell, kNorth - (r1 + 0.6) * kCell, kWest + (c0 + 0.4) * kCell,
          kWest + (c1 + 0.6) * kCell};
}

std::string real(double v) {
  std::ostringstream text;
  // Seventeen significant digits bring a double back exactly, so the import reads the same corners
  // that the test later hands to window_ranges_xy.
  text.precision(17);
  text << v;
  return text.str();
}

// The import's lines, then `after` (the script's next lines).
std::vector<std::string> import_script(const std::vector<std::string>& after) {
  std::vector<std::string> lines = {"Command: imp",           "VORN7 file type: 1",
                                    "Import file type: 12",   "TIFF File: O44093A1.TIF",
                                    "New VORN file: t$1.vrn", "Description: DRG quad"};
  lines.insert(lines.end(), after.begin(), after.end());
  return lines;
}

// The order matters to callers that edit the result: index 9 is the window's description and index
// 10 the erase command. `form` and `erased` replace the two answers that decide whether the sheet
// may wait.
std::vector<std::string> window_then_erase(const Corners& c, const std::string& form = "X",
                                           const std::string& erased = "t$1") {
  return {"Command: wind",
          "Window VORN or DGT file: E",
          "Old file: t$1.vrn",
          "Use Row/column or X/Y coordinates: " + form,
          "Top Y coordinate: " + real(c.top),
          "Bottom Y coordinate: " + real(c.bottom),
          "Left X coordinate: " + real(c.left),
          "Right X coordinate:  " + real(c.right),
          "New file: tmp$wind.VRN",
          "Description: w",
          "Command: erase",
          "File: " + erased};
}

// Runs the import of O44093A1 with the script's lines after it; the notes.
std::string run_import(Workspace& ws, const std::vector<std::string>& lines) {
  ScriptDialogue dialogue(lines, 0);
  std::ostringstream log, notes;
  CommandContext context{dialogue, ws, "", "", log};
  context.notes = &notes;
  // Just the import runs. The window and erase lines are there for it to look ahead to; nothing
  // here carries them out.
  imp_command(context);
  return notes.str();
}

TEST(ImportTiffWindow, TheWindowTakesTheCellsOfTheWholeSheetsWindow) {
  const Sheet sheets[] = {
      {"strips of 7 rows, nodata 0", {"COMPRESS=LZW", "BLOCKYSIZE=7"}, 0.0, false},
      {"one-row strips, white counted", {"COMPRESS=DEFLATE", "BLOCKYSIZE=1"}, std::nullopt, true},
      {"tiles, nodata 255", {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=128"}, 255.0, false},
  };
  // First and last rows and columns, both included. Negative numbers and numbers past kHigh or
  // kWide reach beyond the sheet.
  const struct {
    const char* what;
    int r0, r1, c0, c1;
  } windows[] = {
      {"inside, a collar off every side", 40, kHigh - 60, 25, kWide - 33},
      {"past every edge", -7, kHigh + 5, -3, kWide + 11},
      {"one column across all rows", 0, kHigh - 1, 700, 700},
      {"the last rows beyond the last strip's end", kHigh - 3, kHigh + 2, 0, 10},
  };
  for (const Sheet& sheet : sheets) {
    SCOPED_TRACE(sheet.name);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    write_sheet(dir / "O44093A1.TIF", sheet);
    std::ostringstream whole_notes;
    // The reference for every window of this sheet. read_tiff is given no description, so the one
    // the script answers is set by hand.
    Raster whole = read_tiff("O44093A1.TIF", whole_notes);
    whole.description = "DRG quad";
    for (const auto& w : windows) {
      SCOPED_TRACE(w.what);
      const Corners c = corners(w.r0, w.r1, w.c0, w.c1);
      WaitingWorkspace ws;
      const std::string notes = run_import(ws, import_script(window_then_erase(c)));
      // The count of white covers the whole sheet, so it must be the same however small the window
      // is.
      EXPECT_EQ(notes, whole_notes.str());
      EXPECT_FALSE(ws.exists("t$1"));  // nothing made whole
      const DeferredRaster* waiting = ws.deferred("t$1");
      ASSERT_NE(waiting, nullptr);
      CellRange rows, columns;
      window_ranges_xy(waiting->header, c.top, c.bottom, c.left, c.right, rows, columns);
      // Confirms that the corners picked the intended rows and columns. The ranges are not cut to
      // the sheet: the window past every edge must start at row -7.
      ASSERT_EQ(rows.first, w.r0);
      ASSERT_EQ(columns.last, w.c1);
      const Raster expected = window_cells(whole, rows, columns);
      // The first request, for exactly the window in the script, is the one the import prepared
      // cells for. It has to come before the requests below, which go back to the whole sheet.
      const Raster got = waiting->window(rows, columns);
      EXPECT_EQ(got.rows, expected.rows);
      EXPECT_EQ(got.columns, expected.columns);
      EXPECT_EQ(got.top_y, expected.top_y);
      EXPECT_EQ(got.left_x, expected.left_x);
      EXPECT_EQ(got.description, expected.description);
      EXPECT_TRUE(got.cells.to_vector() == expected.cells.to_vector());
      // Asked again, or for another window, it is made from the whole sheet.
      const Raster again = waiting->window(rows, columns);
      EXPECT_TRUE(again.cells.to_vector() == expected.cells.to_vector());
      // Five rows by five columns at the north-west corner, which differs from each window above.
      CellRange other{0, 4};
      EXPECT_TRUE(waiting->window(other, other).cells.to_vector() ==
                  window_cells(whole, other, other).cells.to_vector());
      EXPECT_TRUE(waiting->whole().cells.to_vector() == whole.cells.to_vector());
    }
  }
}

// Anything but a window by coordinates of the sheet and its erase right
// after, or a workspace that cannot keep the sheet waiting: the sheet is
// imported whole, as ever.
TEST(ImportTiffWindow, OtherScriptsImportTheWholeSheet) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_sheet(dir / "O44093A1.TIF", {"strips", {"BLOCKYSIZE=64"}, std::nullopt, false});
  const Corners c = corners(10, 20, 10, 20);
  // Index 10 is the erase command. With another command in its place the sheet may still be
  // needed, so it must not be left waiting.
  std::vector<std::string> then_read = window_then_erase(c);
  then_read[10] = "Command: stretch";
  std::vector<std::string> no_description = window_then_erase(c);
  // Index 9 is the window's description, a line the script may leave out without losing the short
  // cut.
  no_description.erase(no_description.begin() + 9);
  // The last case has its top 10.4 cells and its bottom 5.6 cells below the north edge, so the
  // edges are crossed and no cell centre lies between them.
  const struct {
    const char* what;
    std::vector<std::string> after;
    bool waits;
  } cases[] = {
      {"window and erase", window_then_erase(c), true},
      {"without the window's description", no_description, true},
      {"by rows and columns", window_then_erase(c, "R"), false},
      {"another raster erased", window_then_erase(c, "X", "t$2"), false},
      {"read again after the window", then_read, false},
      {"nothing after it", {}, false},
      {"corners that are not numbers",
       {"Command: wind", "Window VORN or DGT file: E", "Old file: t$1.vrn",
        "Use Row/column or X/Y coordinates: X", "Top Y coordinate: north"},
       false},
      {"a window that holds no cell centre", window_then_erase(corners(10, 5, 10, 20)), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WaitingWorkspace ws;
    run_import(ws, import_script(k.after));
    // The sheet must end up in exactly one of the two places, waiting or stored whole.
    EXPECT_EQ(ws.deferred("t$1") != nullptr, k.waits);
    EXPECT_EQ(ws.exists("t$1"), !k.waits);
  }
  // The script qualifies for waiting, but this workspace does not override keeps_waiting(), so the
  // sheet must be stored.
  test::MemoryWorkspace plain;
  run_import(plain, import_script(window_then_erase(c)));
  EXPECT_TRUE(plain.exists("t$1"));
}

// A strip GDAL cannot decode fails the import even outside the window.
TEST(ImportTiffWindow, ADamagedStripOutsideTheWindowFailsTheImport) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string path = dir / "O44093A1.TIF";
  write_sheet(path, {"deflate strips", {"COMPRESS=DEFLATE", "BLOCKYSIZE=16"}, std::nullopt, false});
  // 3001 rows in strips of 16 make 188 strips, so strip 180 lies far below the window's rows 0 to
  // 100. The import must still decode it, or a bad sheet would pass unnoticed.
  ASSERT_NO_FATAL_FAILURE(test::damage_strip(path, 180));
  WaitingWorkspace ws;
  try {
    run_import(ws, import_script(window_then_erase(corners(0, 100, 0, 100))));
    FAIL() << "a damaged strip was read";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("TIFF O44093A1.TIF cannot be read", 0), 0u) << e.what();
  }
  // The failure must leave nothing behind, neither a waiting sheet nor a stored one.
  EXPECT_EQ(ws.deferred("t$1"), nullptr);
  EXPECT_FALSE(ws.exists("t$1"));
}

}  // namespace
}  // namespace vorn::host
