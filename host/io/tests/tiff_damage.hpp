#pragma once
// Damage to a TIFF made for the import tests.
#include <gdal.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vorn::host::test {

// Overwrites the middle of strip `strip`'s compressed data in the TIFF at
// `path`, so that GDAL cannot decode it.
inline void damage_strip(const std::string& path, int strip) {
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  ASSERT_NE(ds, nullptr);
  const std::string block = "_0_" + std::to_string(strip);
  const char* offset =
      GDALGetMetadataItem(GDALGetRasterBand(ds, 1), ("BLOCK_OFFSET" + block).c_str(), "TIFF");
  const char* size =
      GDALGetMetadataItem(GDALGetRasterBand(ds, 1), ("BLOCK_SIZE" + block).c_str(), "TIFF");
  ASSERT_NE(offset, nullptr);
  ASSERT_NE(size, nullptr);
  const long at = std::stol(offset);
  const long length = std::stol(size);
  GDALClose(ds);
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, at + 2, SEEK_SET);
  std::vector<char> junk(static_cast<size_t>(length - 4), '\xff');
  std::fwrite(junk.data(), 1, junk.size(), f);
  std::fclose(f);
}

}  // namespace vorn::host::test
