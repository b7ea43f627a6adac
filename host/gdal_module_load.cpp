// vorn.exe's side of its modules: opens vorn-gdal.so, vorn-proj.so and
// vorn-shape.so from the engine's own directory on first use.
#include <dlfcn.h>

#include <string>

#include "host/commands/gdal_module.hpp"
#include "host/commands/proj_module.hpp"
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
  // Lazily: the modules are linked to bind their own symbols at load (so a
  // missing one fails here, with the reason, and never at a later call), and
  // so are libgdal, libproj and most of their libraries; the others' own
  // calls bind on first use, as in any program that links them, which saves
  // looking up symbols that are never called.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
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

const ProjModule& proj_module() {
  static std::string failure;
  static const ProjModule* module = load_module<ProjModule>("vorn-proj.so", "vorn_proj_module",
                                                            kProjModuleVersion, "PROJ", failure);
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
