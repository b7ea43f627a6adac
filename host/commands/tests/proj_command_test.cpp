// The change of UTM zone against GDAL's own warper on the same grid.
#include "host/commands/proj_command.hpp"

#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ops/raster_ops.hpp"
#include "host/ops/zone_change.hpp"
#include "host/tests/import_fakes.hpp"
#include "host/tests/import_polygon_fixtures.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;

// Cells of 2 m near the zone 14/15 boundary at 45 degrees north (160 x 200
// unless told), with a block of offsite cells.
Raster zone14_raster(Datum datum, int32_t rows = 160, int32_t columns = 200) {
  // The cells depend on the arguments alone, so a test can build the raster twice, once for the
  // code it tries and once for the expected result, and know that both start from the same cells.
  Raster r = make_raster(rows, columns, 720001.0, 4990001.0, 2.0, 2.0);
  r.zone = 14;
  r.datum = datum;
  r.description = "quarter quad";
  for (int32_t row = 0; row < r.rows; ++row) {
    for (int32_t column = 0; column < r.columns; ++column) {
      // Rows 70 to 89 and columns 90 to 109, 400 cells in all. A raster of 70 rows or fewer, such
      // as the 24 x 2600 or the 3 x 2 one, has no hole.
      const bool hole = row >= 70 && row < 90 && column >= 90 && column < 110;
      // The remainder keeps data cells at 0 to 249, so none is mistaken for the offsite 255: row
      // 10, column 70 gives 260 and so 10. Neighbours differ by 3 across and 5 down (modulo 250),
      // so a shift of one cell shows as wrong values.
      r.at(row, column) = hole ? 255 : static_cast<uint8_t>((row * 5 + column * 3) % 250);
    }
  }
  return r;
}

// Copies the cells and georeference of `r` into an in-memory dataset, which the caller must close.
// The drivers must be registered first, or there is no MEM driver to create it with.
GDALDatasetH mem_dataset(const Raster& r, int epsg) {
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName("MEM"), "", r.columns, r.rows, 1, GDT_Byte, nullptr);
  // GDAL places a raster by the outer corner of its north-west cell, not by that cell's centre,
  // hence the edges. The height is negative because rows run south while northings grow north.
  double gt[6] = {r.west_edge(), r.cell_width, 0, r.north_edge(), 0, -r.cell_height};
  GDALSetGeoTransform(ds, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, epsg);
  // The dataset keeps its own copy of the reference system, so this one can be destroyed at once.
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  // The cast is needed because GDALRasterIO takes one non-const buffer for both directions; with
  // GF_Write it only reads from it.
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, r.columns, r.rows,
                         const_cast<uint8_t*>(r.cells.data()), r.columns, r.rows, GDT_Byte, 0, 0),
            CE_None);
  return ds;
}

// GDAL's nearest-neighbour warp of `source` onto the grid of `grid`, every
// centre transformed exactly (-et 0): its default approximation moves a few
// centres across cell edges.
std::vector<uint8_t> gdal_warp(const Raster& source, int source_epsg, const Raster& grid,
                               int grid_epsg) {
  GDALAllRegister();
  GDALDatasetH src = mem_dataset(source, source_epsg);
  Raster blank = grid;
  // GDAL leaves a cell alone where no source cell lands. Without this fill the cells of `grid`,
  // which are the result being tested, would show through there and be compared with themselves.
  std::fill(blank.cells.begin(), blank.cells.end(), 255);
  GDALDatasetH dst = mem_dataset(blank, grid_epsg);
  // The offsite value is nodata on both sides, so the hole is left out of the warp and not carried
  // over as data. The list carries no count: the null pointer ends it.
  const char* args[] = {"-r",  "near",       "-et", "0",    "-srcnodata",
                        "255", "-dstnodata", "255", nullptr};
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(args), nullptr);
  int usage_error = 0;
  // Handing over `dst` instead of a path makes GDAL warp into that dataset, on exactly its grid,
  // rather than choose a grid of its own. The handle returned is `dst` again, so it is closed once
  // below.
  EXPECT_NE(GDALWarp(nullptr, dst, 1, &src, options, &usage_error), nullptr);
  GDALWarpAppOptionsFree(options);
  std::vector<uint8_t> cells(grid.cell_count());
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dst, 1), GF_Read, 0, 0, grid.columns, grid.rows,
                         cells.data(), grid.columns, grid.rows, GDT_Byte, 0, 0),
            CE_None);
  GDALClose(src);
  GDALClose(dst);
  return cells;
}

// Runs the command through its dialogue, then lets GDAL fill the grid the command chose from a
// freshly built source. Size and header are checked directly, since GDAL's copy takes its grid
// from the result and cannot disagree about them.
TEST(ProjCommand, Zone14To15MatchesGdalWarpCellForCell) {
  // The wide strip and the large raster are filled by several threads.
  const struct {
    Datum datum;
    // EPSG 26914 and 26915 are NAD83 UTM zones 14 and 15 north, 26714 and 26715 the same zones in
    // NAD27. They must agree with `datum`, or GDAL would warp between other systems than the
    // command does.
    int from_epsg;
    int to_epsg;
    int32_t rows;
    int32_t columns;
    // Keeps the comparison from passing on an almost empty result. The 160 x 200 source has 32000
    // - 400 = 31600 data cells, and cells stay 2 m wide, so about as many should arrive.
    size_t min_data_cells;
    // Centres within the interpolation's 1e-5 cells of a source cell edge
    // may land in the cell beside GDAL's: a handful in a million.
    size_t max_wrong;
  } cases[] = {{Datum::nad83, 26914, 26915, 160, 200, 25000, 0},
               {Datum::nad27, 26714, 26715, 160, 200, 25000, 0},
               {Datum::nad83, 26914, 26915, 24, 2600, 40000, 0},
               {Datum::nad83, 26914, 26915, 600, 2000, 1000000, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.datum));
    SCOPED_TRACE(c.columns);
    MemoryWorkspace ws;
    ws.put("t$1.vrn", zone14_raster(c.datum, c.rows, c.columns));
    CommandRun run(ws, {{"Old file: ", "t$1.vrn"},
                        {"UTM zone of old file: ", "14"},
                        {"New file: ", "tmp$zone"},
                        {"Description:", ""},
                        {"UTM zone of new file: ", "15"}});
    proj_command(run.context);
    EXPECT_TRUE(run.dialogue.all_answered());
    // The answer was "tmp$zone"; finding it under this name needs the extension and the case of
    // letters not to matter.
    const Raster& r = ws.get("TMP$ZONE.VRN");
    EXPECT_EQ(r.zone, 15);
    EXPECT_EQ(r.datum, c.datum);
    EXPECT_EQ(r.cell_width, 2.0);
    EXPECT_EQ(r.cell_height, 2.0);
    EXPECT_EQ(r.offsite, 255);
    // The empty answer to "Description:" keeps the description of the old file.
    EXPECT_EQ(r.description, "quarter quad");
    test::expect_on_lattice(r);
    // Turned by the convergence of the meridians.
    EXPECT_GT(r.columns, c.columns * 9 / 10);
    // For 200 columns the two bounds allow 181 to 259.
    EXPECT_LT(r.columns, c.columns * 13 / 10);

    const std::vector<uint8_t> expected =
        gdal_warp(zone14_raster(c.datum, c.rows, c.columns), c.from_epsg, r, c.to_epsg);
    size_t data_cells = 0;
    size_t wrong = 0;
    size_t edge = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Cells offsite in both rasters count nowhere. Values are compared only where both hold
      // data; a cell that only one of them fills is counted apart, as a matter of outline and not
      // of value.
      if (expected[i] != 255 && r.cells[i] != 255) {
        ++data_cells;
        wrong += expected[i] != r.cells[i];
      } else if (expected[i] != r.cells[i]) {
        ++edge;  // a cell on the source's edge (or the offsite block's)
      }
    }
    EXPECT_GT(data_cells, c.min_data_cells);
    EXPECT_LE(wrong, c.max_wrong);
    // This is a third of the source's perimeter in cells: (200 + 160) * 2 / 3 = 240 for the
    // smallest case.
    EXPECT_LT(edge, static_cast<size_t>(c.columns + c.rows) * 2 / 3);
  }
}

// Moves the same raster with full and with shortened northings. The results must differ only by
// the 4,700,000 m taken off and by the flag, so the projection has to work from the full northing.
TEST(ProjCommand, ShortenedNorthingsMoveLikeFullOnes) {
  const Raster full = change_zone(zone14_raster(Datum::nad83), 14, 15);
  Raster short_source = zone14_raster(Datum::nad83);
  short_source.short_northings = true;
  // Top and bottom lose the same amount, so the height of the raster still fits its rows.
  short_source.top_y -= 4700000.0;
  short_source.bottom_y -= 4700000.0;
  const Raster moved = change_zone(short_source, 14, 15);
  EXPECT_TRUE(moved.short_northings);
  EXPECT_DOUBLE_EQ(moved.top_y, full.top_y - 4700000.0);
  EXPECT_DOUBLE_EQ(moved.left_x, full.left_x);
  EXPECT_EQ(moved.cells, full.cells);
}

// First an unchanged zone, which must copy the raster as it is, then answers that must fail
// without leaving a new file.
TEST(ProjCommand, SameZoneKeepsTheRasterAndBadZonesAreRefused) {
  MemoryWorkspace ws;
  ws.put("t$1", zone14_raster(Datum::nad83));
  CommandRun same(ws, {{"Old file: ", "t$1"},
                       {"UTM zone of old file: ", "14"},
                       {"New file: ", "tmp$zone"},
                       {"Description:", ""},
                       {"UTM zone of new file: ", "14"}});
  proj_command(same.context);
  EXPECT_EQ(ws.get("tmp$zone").cells, ws.get("t$1").cells);
  EXPECT_EQ(ws.get("tmp$zone").left_x, ws.get("t$1").left_x);

  // Zones run from 1 to 60, so 61 and 0 fall just outside; "x" is no number, and "t$9" was never
  // put in the workspace.
  const struct {
    const char* old_file;
    const char* from;
    const char* to;
  } cases[] = {{"t$1", "14", "61"}, {"t$1", "0", "15"}, {"t$1", "x", "15"}, {"t$9", "14", "15"}};
  for (const auto& c : cases) {
    // A new workspace for each case, so that a file left by one cannot be taken for the output of
    // the next.
    MemoryWorkspace bad_ws;
    bad_ws.put("t$1", zone14_raster(Datum::nad83));
    CommandRun run(bad_ws, {{"Old file: ", c.old_file},
                            {"UTM zone of old file: ", c.from},
                            {"New file: ", "tmp$zone"},
                            {"Description:", ""},
                            {"UTM zone of new file: ", c.to}});
    EXPECT_THROW(proj_command(run.context), CommandError) << c.old_file << c.from << c.to;
    EXPECT_FALSE(bad_ws.exists("tmp$zone"));
  }
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

// A window of the moved raster made alone holds the same header and cells as
// the window cut out of the whole moved raster, for a quarter quad's corner
// and for a raster of a few cells.
TEST(ChangeZoneWindow, HoldsTheCellsOfTheWholeResultsWindow) {
  struct Window {
    const char* what;
    CellRange rows, columns;
  };
  // A range names its first and last row or column, both included, and may start below zero or end
  // past the raster. For the 3 x 2 source even "inside" lies beyond the small result.
  const Window windows[] = {
      {"inside", {20, 90}, {30, 150}},
      {"beyond every edge", {-5, 400}, {-7, 300}},
      {"across the north-west corner", {-3, 10}, {-2, 12}},
      {"wholly outside", {500, 510}, {0, 3}},
  };
  for (const auto& [rows, columns] : {std::pair{160, 200}, std::pair{3, 2}}) {
    auto source = std::make_shared<const Raster>(zone14_raster(Datum::nad83, rows, columns));
    const Raster whole = change_zone(*source, 14, 15);
    DeferredRaster waiting;
    ASSERT_TRUE(change_zone_deferred(source, 14, 15, "moved", waiting));
    EXPECT_EQ(waiting.header.rows, whole.rows);
    EXPECT_EQ(waiting.header.columns, whole.columns);
    EXPECT_EQ(waiting.header.description, "moved");
    // change_zone is given no description, while the deferred form is given "moved"; the copy lets
    // the windows be compared with their description too.
    Raster described = whole;
    described.description = "moved";
    const Raster made = waiting.whole();
    ASSERT_EQ(made.cell_count(), whole.cell_count());
    // The count is asserted first, since memcmp would otherwise read past the shorter raster.
    EXPECT_EQ(0, std::memcmp(made.cells.data(), whole.cells.data(), whole.cell_count()));
    EXPECT_EQ(made.description, "moved");
    for (const Window& w : windows) {
      SCOPED_TRACE(std::string(w.what) + ", " + std::to_string(rows) + " rows");
      const Raster expected = window_cells(described, w.rows, w.columns);
      const Raster got = waiting.window(w.rows, w.columns);
      EXPECT_EQ(got.rows, expected.rows);
      EXPECT_EQ(got.columns, expected.columns);
      EXPECT_EQ(got.top_y, expected.top_y);
      EXPECT_EQ(got.left_x, expected.left_x);
      EXPECT_EQ(got.right_x, expected.right_x);
      EXPECT_EQ(got.bottom_y, expected.bottom_y);
      EXPECT_EQ(got.zone, expected.zone);
      EXPECT_EQ(got.description, expected.description);
      ASSERT_EQ(got.cell_count(), expected.cell_count());
      EXPECT_EQ(0, std::memcmp(got.cells.data(), expected.cells.data(), got.cell_count()));
    }
  }
  // With equal zones there is nothing to move: the call returns false and `same` is not to be
  // used.
  DeferredRaster same;
  EXPECT_FALSE(change_zone_deferred(std::make_shared<const Raster>(zone14_raster(Datum::nad83)), 14,
                                    14, "", same));
}

// A change of zone of a rescale whose cells wait: the whole and each window
// hold the cells of the change of zone of the rescale made whole, and a
// window asks the rescale only for the block of cells it falls on.
TEST(ChangeZoneWindow, OfAWaitingSourceMakesOnlyTheSourceCellsItFallsOn) {
  struct Window {
    const char* what;
    CellRange rows, columns;
    bool asks;  // whether any source cell lies under it
  };
  const Window windows[] = {
      {"inside", {10, 40}, {15, 70}, true},
      {"one cell", {30, 30}, {40, 40}, true},
      {"beyond every edge", {-5, 700}, {-7, 900}, true},
      {"across the north-west corner", {-3, 10}, {-2, 12}, true},
      {"wholly outside", {1300, 1310}, {0, 3}, false},
  };
  // Large enough that a window's block is much smaller than the whole.
  auto original = std::make_shared<const Raster>(zone14_raster(Datum::nad83, 640, 800));
  for (const auto& factors : {std::pair{0.5, 0.5}, std::pair{1.0, 0.75}}) {
    const double row_factor = factors.first;
    const double column_factor = factors.second;
    SCOPED_TRACE(std::to_string(row_factor) + " x " + std::to_string(column_factor));
    Raster rescaled = rescale(*original, row_factor, column_factor, Resampling::nearest);
    const Raster header = rescale_header(*original, row_factor, column_factor);
    // Records the blocks the source is asked for. The lambdas hold references to this and to the
    // other locals of the loop, so the deferred rasters must not be used beyond one turn of it.
    std::vector<std::pair<CellRange, CellRange>> asked;
    auto waiting = std::make_shared<DeferredRaster>();
    waiting->whole = [&] {
      return rescale(*original, row_factor, column_factor, Resampling::nearest);
    };
    waiting->window = [&](CellRange rows, CellRange columns) {
      asked.emplace_back(rows, columns);
      return rescale_window(*original, header, Resampling::nearest, row_factor, column_factor, rows,
                            columns);
    };
    const Raster whole = change_zone(rescaled, 14, 15);
    DeferredRaster moved;
    // This form needs only the header of the source to lay out the result; the cells come through
    // `waiting` when they are asked for.
    ASSERT_TRUE(change_zone_deferred(header, waiting, 14, 15, "moved", moved));
    EXPECT_EQ(moved.header.rows, whole.rows);
    EXPECT_EQ(moved.header.columns, whole.columns);
    EXPECT_EQ(moved.header.left_x, whole.left_x);
    EXPECT_EQ(moved.header.top_y, whole.top_y);
    const Raster made = moved.whole();
    ASSERT_EQ(made.cell_count(), whole.cell_count());
    EXPECT_EQ(0, std::memcmp(made.cells.data(), whole.cells.data(), whole.cell_count()));
    EXPECT_EQ(made.description, "moved");
    Raster described = whole;
    described.description = "moved";
    for (const Window& w : windows) {
      SCOPED_TRACE(w.what);
      // Drops what earlier calls, the whole raster's included, may have recorded, so the count
      // below belongs to this window alone.
      asked.clear();
      const Raster expected = window_cells(described, w.rows, w.columns);
      const Raster got = moved.window(w.rows, w.columns);
      EXPECT_EQ(got.rows, expected.rows);
      EXPECT_EQ(got.columns, expected.columns);
      EXPECT_EQ(got.top_y, expected.top_y);
      EXPECT_EQ(got.left_x, expected.left_x);
      EXPECT_EQ(got.description, expected.description);
      ASSERT_EQ(got.cell_count(), expected.cell_count());
      EXPECT_EQ(0, std::memcmp(got.cells.data(), expected.cells.data(), got.cell_count()));
      // One request at most for a window, and none when no source cell lies under it. It has to be
      // an ASSERT, because front() on an empty vector is undefined.
      ASSERT_EQ(asked.size(), w.asks ? 1u : 0u);
      if (!w.asks) continue;
      const auto& [rows, columns] = asked.front();
      // The block must be cut to the source even for a window beyond every edge.
      EXPECT_GE(rows.first, 0);
      EXPECT_GE(columns.first, 0);
      EXPECT_LT(rows.last, rescaled.rows);
      EXPECT_LT(columns.last, rescaled.columns);
      // A window inside the result needs far fewer cells than the source has.
      if (std::string(w.what) == "inside") {
        EXPECT_LT(rows.count() * columns.count(), rescaled.cell_count() / 2);
      }
    }
  }
}

}  // namespace
}  // namespace vorn::host
