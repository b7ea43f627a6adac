#pragma once
// The commands that read or write files through GDAL, or change UTM zones
// through its coordinate systems, live in a module of their own
// (vorn-gdal.so beside vorn.exe). Loading GDAL and its hundred libraries
// costs more than a whole small run, so the engine loads the module only when
// a script first needs one of them.
#include <string>

#include "host/io/color_table.hpp"
#include "host/script/command.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// Changed whenever the table below changes, so that a module from another
// build is refused rather than called wrongly.
inline constexpr int kGdalModuleVersion = 1;

struct GdalModule {
  int version;
  void (*import_tiff)(CommandContext&);
  void (*import_shape_raster)(CommandContext&);
  void (*import_shape_dgt)(CommandContext&);
  void (*import_dxf_dgt)(CommandContext&);
  void (*proj_command)(CommandContext&);
  void (*export_geotiff)(const Raster&, const ColorTable&, const std::string&);
  void (*export_erdas)(const Raster&, const ColorTable&, const std::string&);
};

// The module, loaded on the first call. Throws CommandError naming the file
// and the reason when it cannot be loaded.
const GdalModule& gdal_module();

// The module's table; sets up GDAL (its cache limit and the drivers the
// commands use) on the first call.
extern "C" const GdalModule* vorn_gdal_module();

}  // namespace vorn::host
