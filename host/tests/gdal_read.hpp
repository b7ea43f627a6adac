#pragma once
// Files read back through GDAL's own readers, for tests that check what the
// engine writes or compare it with what GDAL makes.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::host::test {

struct GdalDatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using GdalDataset = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

// `path` opened read-only; empty when GDAL cannot open it.
inline GdalDataset open_dataset(const std::string& path) {
  GDALAllRegister();
  return GdalDataset(static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly)));
}

// Every cell of band 1 as bytes, row by row.
inline std::vector<uint8_t> band_cells(GDALDataset& ds) {
  std::vector<uint8_t> cells(static_cast<size_t>(ds.GetRasterXSize()) * ds.GetRasterYSize());
  EXPECT_EQ(ds.GetRasterBand(1)->RasterIO(GF_Read, 0, 0, ds.GetRasterXSize(), ds.GetRasterYSize(),
                                          cells.data(), ds.GetRasterXSize(), ds.GetRasterYSize(),
                                          GDT_Byte, 0, 0, nullptr),
            CE_None);
  return cells;
}

}  // namespace vorn::host::test
