#pragma once
// The shapefile reader without GDAL lives in a module of its own
// (vorn-shape.so beside vorn.exe, with shapelib and GEOS), so that runs
// without a shapefile import load neither.
#include <optional>
#include <string_view>

#include "host/io/vector_polygons.hpp"

namespace vorn::host {

// Changed whenever the table below changes.
inline constexpr int kShapeModuleVersion = 1;

struct ShapeModule {
  int version;
  std::optional<VectorPolygons> (*read_plain_shapefile)(std::string_view dos_name);
};

// The module, loaded on the first call; nullptr when it cannot be loaded: GDAL
// then reads every shapefile, with the same results.
const ShapeModule* shape_module();

extern "C" const ShapeModule* vorn_shape_module();

}  // namespace vorn::host
