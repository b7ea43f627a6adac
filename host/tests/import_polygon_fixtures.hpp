#pragma once
// Polygon fixtures written through OGR, and GDAL's own rasteriser as the
// reference for the cells inside them.
#include <gdal.h>
#include <gdal_alg.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "host/store/raster.hpp"

namespace vorn::host::test {

// An irregular polygon with a hole and a second polygon beside it; no vertex
// lies on a multiple of the cell sizes the tests use.
inline const char* kPolygonWithHole =
    "POLYGON ((500003.3 4870001.7,500201.1 4870011.9,500187.4 4870163.2,500091.6 4870210.8,"
    "500011.2 4870140.3,500003.3 4870001.7),"
    "(500060.7 4870060.3,500130.2 4870055.9,500120.4 4870120.6,500070.1 4870110.2,"
    "500060.7 4870060.3))";
inline const char* kSecondPolygon =
    "POLYGON ((500230.5 4870020.5,500290.3 4870031.1,500271.9 4870080.1,500230.5 4870020.5))";
inline const char* kOpenLine =
    "LINESTRING (500003.3 4870001.7,500201.1 4870011.9,500187.4 4870163.2)";

// Writes the geometries (WKT) as the features of a one-layer vector file.
inline void write_vector(const std::string& path, const char* driver,
                         const std::vector<const char*>& wkts, OGRwkbGeometryType type,
                         int epsg = 0) {
  GDALAllRegister();
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(ds, nullptr) << path;
  OGRSpatialReferenceH srs = nullptr;
  if (epsg != 0) {
    srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, epsg);
  }
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "boundary", srs, type, nullptr);
  if (srs != nullptr) OSRRelease(srs);
  ASSERT_NE(layer, nullptr);
  for (const char* wkt : wkts) {
    OGRGeometryH geometry = nullptr;
    char* text = const_cast<char*>(wkt);
    ASSERT_EQ(OGR_G_CreateFromWkt(&text, nullptr, &geometry), OGRERR_NONE);
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetGeometryDirectly(feature, geometry);
    ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
    OGR_F_Destroy(feature);
  }
  GDALClose(ds);
}

// GDAL's rasterising of the geometries (each on its own, burnt with `value`)
// onto the grid of `grid`, other cells 255.
inline std::vector<uint8_t> gdal_burn(const Raster& grid, const std::vector<const char*>& wkts,
                                      double value) {
  GDALAllRegister();
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName("MEM"), "", grid.columns, grid.rows, 1, GDT_Byte, nullptr);
  double gt[6] = {grid.west_edge(), grid.cell_width, 0, grid.north_edge(), 0, -grid.cell_height};
  GDALSetGeoTransform(ds, gt);
  GDALFillRaster(GDALGetRasterBand(ds, 1), 255, 0);
  std::vector<OGRGeometryH> geometries;
  for (const char* wkt : wkts) {
    OGRGeometryH geometry = nullptr;
    char* text = const_cast<char*>(wkt);
    OGR_G_CreateFromWkt(&text, nullptr, &geometry);
    geometries.push_back(geometry);
  }
  int band = 1;
  std::vector<double> burn(geometries.size(), value);
  EXPECT_EQ(
      GDALRasterizeGeometries(ds, 1, &band, static_cast<int>(geometries.size()), geometries.data(),
                              nullptr, nullptr, burn.data(), nullptr, nullptr, nullptr),
      CE_None);
  std::vector<uint8_t> cells(grid.cell_count());
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, grid.columns, grid.rows,
                         cells.data(), grid.columns, grid.rows, GDT_Byte, 0, 0),
            CE_None);
  for (OGRGeometryH g : geometries) OGR_G_DestroyGeometry(g);
  GDALClose(ds);
  return cells;
}

// The raster's cell edges lie on multiples of its cell size.
inline void expect_on_lattice(const Raster& r) {
  const double column = r.west_edge() / r.cell_width;
  const double row = r.north_edge() / r.cell_height;
  EXPECT_NEAR(column, std::round(column), 1e-6);
  EXPECT_NEAR(row, std::round(row), 1e-6);
}

inline size_t differing_cells(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return a.size() + b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

inline size_t count_value(std::span<const uint8_t> cells, uint8_t value) {
  size_t n = 0;
  for (uint8_t c : cells) n += c == value;
  return n;
}

}  // namespace vorn::host::test
