/*
 * Writes colour indices as a one-band, 8-bit TIFF through GDAL, with the sheet palette attached.
 * The position goes either into GeoTIFF tags or into a small text file beside a baseline TIFF. The
 * creation options must be settled before the dataset is created; georeferencing, palette and
 * pixels follow, and closing the dataset completes the file. Failure to create the file or write
 * its pixels is thrown as a runtime_error.
 */
#include "sampledata/palette_geotiff.hpp"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <stdexcept>

#include "hostblocks/export.hpp"

namespace vorn::sample {

std::array<std::array<int, 3>, 256> sheet_palette() {
  // The same colours the tools write into drg.clr.
  std::array<std::array<int, 3>, 256> p{};
  for (size_t v = 0; v < p.size(); ++v) {
    const TableColor c = drg_color(static_cast<int>(v));
    p[v] = {c.red, c.green, c.blue};
  }
  return p;
}

namespace {
// Lets unique_ptr close the dataset on the error paths too.
struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
}  // namespace

std::string world_file_name(const std::string& tif_path) {
  std::string base = tif_path.substr(0, tif_path.find_last_of('.'));
  // The extension follows the case of the last letter: a.tif gives a.tfw and A.TIF gives A.TFW.
  bool lower = !tif_path.empty() && std::islower(static_cast<unsigned char>(tif_path.back()));
  return base + (lower ? ".tfw" : ".TFW");
}

void write_palette_geotiff(const std::string& path, const PixelGrid& grid,
                           const std::vector<uint8_t>& data, Georeferencing georef) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr) throw std::runtime_error("GDAL has no GTiff driver");
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  bool tags = georef == Georeferencing::geotiff_tags;
  // Many scanned sheets come as baseline TIFFs with a world file.
  if (!tags) options = CSLSetNameValue(options, "PROFILE", "BASELINE");
  std::unique_ptr<GDALDataset, DatasetCloser> ds(
      driver->Create(path.c_str(), grid.width, grid.height, 1, GDT_Byte, options));
  CSLDestroy(options);
  if (!ds) throw std::runtime_error("cannot create " + path);
  // GDAL's order: west edge, pixel width, rotation, north edge, rotation, pixel height. The height
  // is negative because rows run southward.
  double gt[6] = {grid.west, grid.pixel, 0, grid.north, 0, -grid.pixel};
  if (tags) {
    ds->SetGeoTransform(gt);
    OGRSpatialReference srs;
    srs.importFromEPSG(utm_epsg(grid.frame.datum, grid.frame.zone));
    ds->SetSpatialRef(&srs);
  } else {
    // A world file names the centre of the north-west pixel.
    std::ofstream tfw(world_file_name(path), std::ios::trunc);
    // Twelve digits hold a seven-digit northing to five decimals; the stream's default of six
    // would round off whole metres. With west 260000 and pixel 2.4 the easting written is
    // 260001.2.
    tfw << std::setprecision(12) << grid.pixel << "\n0\n0\n"
        << -grid.pixel << "\n"
        << grid.west + grid.pixel / 2 << "\n"
        << grid.north - grid.pixel / 2 << "\n";
    // Closing first flushes the buffer, so a failed write shows up in the test that follows.
    tfw.close();
    if (!tfw) throw std::runtime_error("cannot write " + world_file_name(path));
  }
  GDALRasterBand* band = ds->GetRasterBand(1);
  GDALColorTable table;
  auto palette = sheet_palette();
  for (int i = 0; i < 256; ++i) {
    GDALColorEntry e;
    // Scales 0 to 1000 to 0 to 255 with rounding: 500 becomes 128.
    auto to8 = [](int v) { return static_cast<short>(std::lround(v * 255.0 / 1000.0)); };
    e.c1 = to8(palette[static_cast<size_t>(i)][0]);
    e.c2 = to8(palette[static_cast<size_t>(i)][1]);
    e.c3 = to8(palette[static_cast<size_t>(i)][2]);
    e.c4 = 255;
    table.SetColorEntry(i, &e);
  }
  band->SetColorTable(&table);
  band->SetColorInterpretation(GCI_PaletteIndex);
  // RasterIO takes a non-const buffer for both directions but only reads it when writing. The
  // buffer must hold width times height bytes, which is not checked here.
  if (band->RasterIO(GF_Write, 0, 0, grid.width, grid.height, const_cast<uint8_t*>(data.data()),
                     grid.width, grid.height, GDT_Byte, 0, 0) != CE_None)
    throw std::runtime_error("cannot write " + path);
  ds.reset();
}

}  // namespace vorn::sample
