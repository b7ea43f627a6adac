#pragma once
// The commands that read or write files through GDAL live in a module of
// their own (vorn-gdal.so beside vorn.exe). Loading GDAL and its hundred libraries
// costs more than a whole small run, so the engine loads the module only when
// a script first needs one of them.
#include <iosfwd>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/io/color_table.hpp"
#include "host/io/vector_polygons.hpp"
#include "host/script/command.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// Changed whenever the table below changes, so that a module from another
// build is refused rather than called wrongly.
inline constexpr int kGdalModuleVersion = 3;

struct GdalModule {
  int version;
  void (*import_tiff)(CommandContext&);
  VectorPolygons (*read_vector_polygons)(std::string_view dos_name, std::string_view kind,
                                         ClosedLines closed_lines, std::ostream& notes);
  void (*export_geotiff)(const Raster&, const ColorTable&, const std::string&);
  void (*export_erdas)(const Raster&, const ColorTable&, const std::string&);
};

// The module, loaded on the first call. Throws CommandError naming the file
// and the reason when it cannot be loaded.
const GdalModule& gdal_module();

// Whether a command of the script will call into the module: an import or
// export through GDAL.
bool script_needs_gdal_module(const std::vector<std::string>& lines);
// Whether it imports a shapefile, which the shapefile module reads.
bool script_needs_shape_module(const std::vector<std::string>& lines);
// Whether it changes zones, which the PROJ module does.
bool script_needs_proj_module(const std::vector<std::string>& lines);

// While it lives, loads the modules the script needs (see above) on a thread
// of its own, so that the script's first commands run meanwhile; the first
// command that needs the module waits for it, and a load that fails fails
// that command as it would have without this. Waits for the thread when it
// ends.
class GdalModuleLoad {
 public:
  explicit GdalModuleLoad(const std::vector<std::string>& lines);
  ~GdalModuleLoad();
  GdalModuleLoad(const GdalModuleLoad&) = delete;
  GdalModuleLoad& operator=(const GdalModuleLoad&) = delete;

 private:
  std::thread thread_;
};

// The module's table; sets up GDAL (its cache limit and the drivers the
// commands use) on the first call.
extern "C" const GdalModule* vorn_gdal_module();

}  // namespace vorn::host
