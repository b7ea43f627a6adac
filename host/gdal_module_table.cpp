// The table vorn-gdal.so hands to the engine.
#include <gdal.h>

#include <mutex>

#include "host/commands/gdal_module.hpp"
#include "host/io/exports.hpp"
#include "host/io/fill_skipping_file.hpp"
#include "host/io/import_tiff.hpp"
#include "host/io/import_vector.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/memory_limit.hpp"

namespace vorn::host {

extern "C" const GdalModule* vorn_gdal_module() {
  static const GdalModule table{kGdalModuleVersion, import_tiff, read_vector_polygons,
                                export_geotiff, export_erdas};
  static std::once_flag once;
  std::call_once(once, [] {
    GDALSetCacheMax64(kGdalCacheBytes);
    // GDAL and its libraries are in the process now, and its cache may fill.
    hold_back_resident(static_cast<size_t>(kGdalCacheBytes));
    // GDAL's file systems are installed before any command uses it.
    install_fill_skipping_files();
  });
  return &table;
}

}  // namespace vorn::host
