// vorn.exe's side of its modules: opens vorn-gdal.so and vorn-shape.so from
// the engine's own directory on first use.
#include <dlfcn.h>

#include <string>

#include "host/commands/gdal_module.hpp"
#include "host/commands/shape_module.hpp"
#include "host/engine.hpp"

namespace vorn::host {

namespace {

// The table `entry` of the module `file` for `version`, or nullptr with the
// reason in `failure`; `kind` names the module in it.
template <typename Table>
const Table* load_module(const char* file, const char* entry_name, int version, const char* kind,
                         std::string& failure) {
  const std::string path = own_directory() + file;
  // Never closed: GDAL keeps threads and handlers of its own until exit.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    failure = std::string("cannot load the ") + kind + " module " + path + ": " +
              (reason ? reason : "unknown reason");
    return nullptr;
  }
  using Entry = const Table* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, entry_name));
  if (entry == nullptr) {
    failure = std::string("the ") + kind + " module " + path + " has no entry point";
    return nullptr;
  }
  const Table* module = entry();
  if (module == nullptr || module->version != version) {
    failure =
        std::string("the ") + kind + " module " + path + " belongs to another version of vorn.exe";
    return nullptr;
  }
  return module;
}

}  // namespace

const GdalModule& gdal_module() {
  static std::string failure;
  static const GdalModule* module = load_module<GdalModule>("vorn-gdal.so", "vorn_gdal_module",
                                                            kGdalModuleVersion, "GDAL", failure);
  if (module == nullptr) throw CommandError(failure);
  return *module;
}

const ShapeModule* shape_module() {
  static std::string failure;
  static const ShapeModule* module = load_module<ShapeModule>(
      "vorn-shape.so", "vorn_shape_module", kShapeModuleVersion, "shapefile", failure);
  return module;
}

}  // namespace vorn::host
