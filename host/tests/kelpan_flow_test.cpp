// A whole request's second and third scripts, as the orthophoto tool writes
// them, run by vorn.exe on generated quarter quads: size-check head block,
// head edits, alignment, a mosaic of eleven rasters in two batches, the clip
// and the TIFF export, which GDAL then opens.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "host/store/vorn_file.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

constexpr int kSheets = 11;
constexpr double kWest = 500000;
constexpr double kNorth = 5000000;
constexpr int32_t kTileRows = 20;
constexpr int32_t kTileColumns = 25;

// Sheet i (1-based) in a 4-column layout, overlapping its neighbours; sheets
// 3 and 7 sit 1 m (half a cell) east of the common lattice.
Raster sheet(int i) {
  int k = i - 1;
  double west = kWest + (k % 4) * 46.0 + (i == 3 || i == 7 ? 1 : 0);
  double north = kNorth - (k / 4) * 36.0;
  Raster r = make_raster(kTileRows, kTileColumns, west + 1, north - 1, 2, 2);
  for (int32_t row = 0; row < r.rows; ++row)
    for (int32_t col = 0; col < r.columns; ++col)
      r.at(row, col) = static_cast<uint8_t>(i * 20 + (row + col) % 5);
  // Offsite cells where the next sheet overlaps: that one fills them.
  if (i == 1)
    for (int32_t row = 0; row < r.rows; ++row) r.at(row, r.columns - 1) = 255;
  r.first_row = 3;  // as the windows leave them
  r.first_column = 5;
  return r;
}

// The boundary raster: 1 inside a disc, coarser than the sheets.
Raster boundary() {
  Raster r = make_raster(30, 50, kWest - 8 + 2, kNorth + 4 - 2, 4, 4);
  for (int32_t row = 0; row < r.rows; ++row)
    for (int32_t col = 0; col < r.columns; ++col) {
      double dx = col - 25.0, dy = row - 13.0;
      r.at(row, col) = dx * dx + dy * dy < 15.0 * 15.0 ? 1 : 255;
    }
  return r;
}

// The value a mosaic cell with centre (x, y) should hold, then clipped.
uint8_t expected_at(double x, double y, const std::vector<Raster>& sheets, const Raster& clip) {
  auto under = [](const Raster& r, double px, double py, uint8_t& v) {
    double c = std::floor((px - r.west_edge()) / r.cell_width);
    double w = std::floor((r.north_edge() - py) / r.cell_height);
    if (c < 0 || w < 0 || c >= r.columns || w >= r.rows) return false;
    v = r.at(static_cast<int32_t>(w), static_cast<int32_t>(c));
    return true;
  };
  uint8_t m = 0;
  if (!under(clip, x, y, m) || m != 1) return 255;
  for (const Raster& s : sheets) {
    uint8_t v = 0;
    if (under(s, x, y, v) && v != 255) return v;
  }
  return 255;
}

std::vector<std::string> second_script() {
  std::vector<std::string> s = {
      // A size check's correction in the dialogue form (the sheet is consistent already).
      "Command: head",
      "File: t$5.vrn",
      "First row = 1 : 1",
      "First column = 1 : 1",
      "Alternate first row =      : 4999963",
      "Alternate last row =       : 4999925",
      "Alternate first column =   : 500001",
      "Alternate last column =    : 500049",
      "Cell area: ",
      "Description: This is done so the align does not fail",
      "Offsite:",
      "Command: head,t$1.vrn 1,1,,,,,,,255"};
  for (int i = 2; i <= kSheets; ++i) {
    std::string t = "t$" + std::to_string(i) + ".vrn";
    for (const std::string& line : {std::string("Command: al"), std::string("Base file: t$1.vrn"),
                                    "File to align: " + t, "Command: head," + t + ",,,,,,,,,255"})
      s.push_back(line);
  }
  std::vector<std::string> rest = {
      "Command: rename",     "Old file: t$1.vrn",       "New file: basefile.vrn", "Command: mos",
      "DGT or VORN file: E", "Number of old files: 10", "Base file: basefile"};
  s.insert(s.end(), rest.begin(), rest.end());
  for (int i = 2; i <= 10; ++i) s.push_back("Overlay file: t$" + std::to_string(i) + ".vrn");
  rest = {"New file: PARK.VRN",
          "Description: Created in mosaic_quarter_quads",
          "Command: erase",
          "File: basefile.vrn",
          "Command: rename",
          "Old file: PARK.VRN",
          "New file: basefile.vrn",
          "Command: mos",
          "DGT or VORN file: E",
          "Number of old files: 2",
          "Base file: basefile",
          "Overlay file: t$11.vrn",
          "New file: PARK.VRN",
          "Description: Created in mosaic_quarter_quads",
          "Command: q"};
  s.insert(s.end(), rest.begin(), rest.end());
  return s;
}

std::vector<std::string> third_script() {
  return {"Command: HEAD PARK.VRN 1,1,,,,,,,,6553",
          "Command: al",
          "Base file: PARK.VRN",
          "File to align: tmp$rast",
          "Command: clip",
          "Clip file: tmp$rast",
          "Old file: PARK.VRN",
          "New file: tmp$clip.VRN",
          "Description: result from clip in clip_doq",
          "Clip value: 1",
          "Command: erase",
          "File: tmp$rast",
          "Command: erase",
          "File: PARK.VRN",
          "Command: rename",
          "Old file: tmp$clip.vrn",
          "New file: PARK.VRN",
          "Command: exp",
          "VORN7 file type: 1",
          "Export file type: 6",
          "VORN file: PARK.VRN",
          "New TIFF file: PARK.TIF",
          "Color file: bw256",
          "Command: q"};
}

std::string grey_table() {
  std::vector<std::string> lines;
  for (int i = 0; i < 256; ++i) {
    int v = i == 254 ? 1000 : i * 1000 / 255;
    char line[32];
    std::snprintf(line, sizeof line, "%3d%5d%5d%5d", i, v, v, v);
    lines.push_back(line);
  }
  return vorn::test::crlf(lines);
}

TEST(KelpanRequest, MosaicClipAndExportGiveTheExpectedGeoTiff) {
  vorn::test::TempDir dir;
  // The engine's own directory, with its colour table, beside the work directory.
  vorn::test::make_dirs(dir / "host/color");
  vorn::test::make_dirs(dir / "work");
  std::filesystem::copy_file(vorn::test::built_program("vorn7/vorn.exe"), dir / "host/vorn.exe");
  ::chmod((dir / "host/vorn.exe").c_str(), 0755);
  std::filesystem::copy_file(vorn::test::built_program("vorn7/vorn-gdal.so"),
                             dir / "host/vorn-gdal.so");
  vorn::test::write_file(dir / "host/color/bw256.clr", grey_table());
  std::vector<Raster> sheets;
  for (int i = 1; i <= kSheets; ++i) {
    sheets.push_back(sheet(i));
    write_vorn(dir / ("work/t$" + std::to_string(i) + ".vrn"), sheets.back());
  }
  write_vorn(dir / "work/tmp$rast.vrn", boundary());
  vorn::test::write_file(dir / "work/vorndoq2.vrc", vorn::test::crlf(second_script()));
  vorn::test::write_file(dir / "work/vorndoq3.vrc", vorn::test::crlf(third_script()));

  auto second = vorn::test::run_process({dir / "host/vorn.exe", "vorndoq2.vrc"}, dir / "work");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  // t$1 became the base, which the tool removes in its clean-up.
  EXPECT_FALSE(vorn::test::file_exists(dir / "work/t$1.vrn"));
  EXPECT_TRUE(vorn::test::file_exists(dir / "work/basefile.vrn"));
  auto third = vorn::test::run_process({dir / "host/vorn.exe", "vorndoq3.vrc"}, dir / "work");
  ASSERT_EQ(third.exit_code, 0) << third.err;
  EXPECT_FALSE(vorn::test::file_exists(dir / "work/tmp$rast.vrn"));
  EXPECT_FALSE(vorn::test::file_exists(dir / "work/tmp$clip.VRN"));

  GDALAllRegister();
  std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> tif(
      static_cast<GDALDataset*>(GDALOpen((dir / "work/PARK.TIF").c_str(), GA_ReadOnly)),
      [](GDALDataset* d) { GDALClose(d); });
  ASSERT_TRUE(tif);
  // Union of the sheets on sheet 1's lattice: 4 columns of 46 m steps plus
  // the 1 m shift of sheet 3 rounded to whole cells; 3 rows of 36 m steps.
  double gt[6];
  ASSERT_EQ(tif->GetGeoTransform(gt), CE_None);
  EXPECT_DOUBLE_EQ(gt[0], kWest);
  EXPECT_DOUBLE_EQ(gt[3], kNorth);
  EXPECT_DOUBLE_EQ(gt[1], 2);
  EXPECT_DOUBLE_EQ(gt[5], -2);
  EXPECT_EQ(tif->GetRasterXSize(), (3 * 46 + 50) / 2);
  EXPECT_EQ(tif->GetRasterYSize(), (2 * 36 + 40) / 2);
  EXPECT_STREQ(tif->GetSpatialRef()->GetAuthorityCode(nullptr), "26915");
  GDALRasterBand* band = tif->GetRasterBand(1);
  ASSERT_NE(band->GetColorTable(), nullptr);
  EXPECT_EQ(band->GetColorTable()->GetColorEntry(254)->c1, 255);
  EXPECT_EQ(band->GetColorTable()->GetColorEntry(128)->c1, 128);
  int has_nodata = 0;
  EXPECT_EQ(band->GetNoDataValue(&has_nodata), 255);
  int32_t columns = tif->GetRasterXSize(), rows = tif->GetRasterYSize();
  std::vector<uint8_t> cells(static_cast<size_t>(columns) * rows);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, columns, rows, cells.data(), columns, rows, GDT_Byte, 0,
                           0, nullptr),
            CE_None);
  Raster clip_source = boundary();
  int mismatches = 0, data = 0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      uint8_t want = expected_at(gt[0] + (j + 0.5) * 2, gt[3] - (i + 0.5) * 2, sheets, clip_source);
      uint8_t got = cells[static_cast<size_t>(i) * columns + j];
      if (want != 255) ++data;
      if (want != got && ++mismatches <= 5)
        ADD_FAILURE() << "cell " << i << "," << j << ": " << int(got) << " instead of "
                      << int(want);
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(data, 1000);  // the clip kept a real part of the mosaic
}

}  // namespace
}  // namespace vorn::host
