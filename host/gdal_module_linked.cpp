// The GDAL and PROJ commands and the shapefile reader linked into the program itself
// (the tests and the benchmark), where there is no module to load.
#include "host/commands/gdal_module.hpp"
#include "host/commands/proj_module.hpp"
#include "host/commands/shape_module.hpp"

namespace vorn::host {

const GdalModule& gdal_module() { return *vorn_gdal_module(); }

const ShapeModule* shape_module() { return vorn_shape_module(); }

const ProjModule& proj_module() { return *vorn_proj_module(); }

}  // namespace vorn::host
