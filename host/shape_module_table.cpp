// The table vorn-shape.so hands to the engine.
#include "host/commands/shape_module.hpp"
#include "host/io/shapefile_read.hpp"

namespace vorn::host {

extern "C" const ShapeModule* vorn_shape_module() {
  static const ShapeModule table{kShapeModuleVersion, read_plain_shapefile};
  return &table;
}

}  // namespace vorn::host
