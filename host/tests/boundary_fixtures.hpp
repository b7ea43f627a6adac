#pragma once
// Boundary fixtures made here: DXF drawings of closed polylines and hatches,
// polygons as WKT, GDAL's rasterising of a vector file feature by feature,
// and the comparison of cells away from the shapes' edges.
#include <gdal.h>
#include <gdal_alg.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/store/raster.hpp"

namespace vorn::host::test {

using Pts = std::vector<std::pair<double, double>>;  // a ring, closing point implied

struct DxfEntity {
  bool hatch = false;  // a solid hatch bounded by the ring, else a closed polyline
  Pts ring;
};

inline std::string dxf_number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", v);
  return text;
}

inline void write_dxf(const std::string& path, const std::vector<DxfEntity>& entities) {
  std::ofstream out(path, std::ios::binary);
  const auto pair = [&](int code, const std::string& value) {
    out << code << "\r\n" << value << "\r\n";
  };
  pair(0, "SECTION");
  pair(2, "ENTITIES");
  for (const DxfEntity& e : entities) {
    if (e.hatch) {
      pair(0, "HATCH");
      pair(8, "0");
      for (int code : {10, 20, 30, 210, 220}) pair(code, "0");
      pair(230, "1");
      pair(2, "SOLID");
      pair(70, "1");
      pair(71, "0");
      pair(91, "1");
      pair(92, "2");  // a polyline boundary path
      pair(72, "0");
      pair(73, "1");
      pair(93, std::to_string(e.ring.size()));
      for (const auto& [x, y] : e.ring) {
        pair(10, dxf_number(x));
        pair(20, dxf_number(y));
      }
      pair(97, "0");
      pair(75, "0");
      pair(76, "1");
      pair(98, "0");
    } else {
      pair(0, "LWPOLYLINE");
      pair(8, "0");
      pair(90, std::to_string(e.ring.size()));
      pair(70, "1");  // closed
      for (const auto& [x, y] : e.ring) {
        pair(10, dxf_number(x));
        pair(20, dxf_number(y));
      }
    }
  }
  pair(0, "ENDSEC");
  pair(0, "EOF");
}

// POLYGON WKT of the rings (the first the outer one).
inline std::string polygon_wkt(const std::vector<Pts>& rings) {
  std::string wkt = "POLYGON (";
  for (size_t r = 0; r < rings.size(); ++r) {
    wkt += r ? ",(" : "(";
    for (const auto& [x, y] : rings[r]) wkt += dxf_number(x) + " " + dxf_number(y) + ",";
    wkt += dxf_number(rings[r].front().first) + " " + dxf_number(rings[r].front().second) + ")";
  }
  return wkt + ")";
}

// GDAL's rasterising of every feature of the vector file (each burnt with 1 on
// its own; a closed DXF polyline as the polygon it encloses) onto the grid of
// `grid`, other cells 255.
inline std::vector<uint8_t> gdal_burn_file(const Raster& grid, const std::string& path) {
  GDALAllRegister();
  GDALDatasetH vector = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  EXPECT_NE(vector, nullptr) << path;
  std::vector<OGRGeometryH> geometries;
  for (int i = 0; vector && i < GDALDatasetGetLayerCount(vector); ++i) {
    OGRLayerH layer = GDALDatasetGetLayer(vector, i);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
        OGRGeometryH copy = OGR_G_Clone(g);
        if (wkbFlatten(OGR_G_GetGeometryType(copy)) == wkbLineString) {
          // GDAL's vertices of a closing arc can end a hair off the start.
          const int n = OGR_G_GetPointCount(copy);
          if (n > 2 && std::fabs(OGR_G_GetX(copy, 0) - OGR_G_GetX(copy, n - 1)) <= 1e-6 &&
              std::fabs(OGR_G_GetY(copy, 0) - OGR_G_GetY(copy, n - 1)) <= 1e-6) {
            OGR_G_SetPoint_2D(copy, n - 1, OGR_G_GetX(copy, 0), OGR_G_GetY(copy, 0));
          }
          copy = OGR_G_ForceToPolygon(copy);
        }
        geometries.push_back(copy);
      }
      OGR_F_Destroy(f);
    }
  }
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName("MEM"), "", grid.columns, grid.rows, 1, GDT_Byte, nullptr);
  double gt[6] = {grid.west_edge(), grid.cell_width, 0, grid.north_edge(), 0, -grid.cell_height};
  GDALSetGeoTransform(ds, gt);
  GDALFillRaster(GDALGetRasterBand(ds, 1), 255, 0);
  int band = 1;
  std::vector<double> burn(geometries.size(), 1.0);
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
  if (vector) GDALClose(vector);
  return cells;
}

inline double distance_to_edges(double x, double y, const std::vector<Pts>& rings) {
  double best = HUGE_VAL;
  for (const Pts& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const auto [ax, ay] = ring[i];
      const auto [bx, by] = ring[(i + 1) % ring.size()];
      const double dx = bx - ax, dy = by - ay;
      double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
  }
  return best;
}

// Cells of `r` that differ from `expected` (same grid) and whose centre lies
// farther than `tolerance` metres from every edge of the rings.
inline size_t differing_cells_away_from(const Raster& r, const std::vector<uint8_t>& expected,
                                        const std::vector<Pts>& rings, double tolerance) {
  if (expected.size() != r.cell_count()) return r.cell_count() + expected.size();
  size_t n = 0;
  for (int32_t row = 0; row < r.rows; ++row) {
    for (int32_t column = 0; column < r.columns; ++column) {
      const size_t k =
          static_cast<size_t>(row) * static_cast<size_t>(r.columns) + static_cast<size_t>(column);
      if (r.cells[k] == expected[k]) continue;
      const double x = r.left_x + column * r.cell_width;
      const double y = r.top_y - row * r.cell_height;
      if (distance_to_edges(x, y, rings) > tolerance) ++n;
    }
  }
  return n;
}

}  // namespace vorn::host::test
