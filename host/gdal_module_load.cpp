// vorn.exe's side of the GDAL module: opens vorn-gdal.so from the engine's own
// directory on first use.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "host/commands/gdal_module.hpp"
#include "host/engine.hpp"

namespace vorn::host {

namespace {

constexpr const char* kModuleFile = "vorn-gdal.so";

const GdalModule* load_module(std::string& failure) {
  const std::string path = own_directory() + kModuleFile;
  // Never closed: GDAL keeps threads and handlers of its own until exit.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    failure = "cannot load the GDAL module " + path + ": " + (reason ? reason : "unknown reason");
    return nullptr;
  }
  using Entry = const GdalModule* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vorn_gdal_module"));
  if (entry == nullptr) {
    failure = "the GDAL module " + path + " has no entry point";
    return nullptr;
  }
  const GdalModule* module = entry();
  if (module == nullptr || module->version != kGdalModuleVersion) {
    failure = "the GDAL module " + path + " belongs to another version of vorn.exe";
    return nullptr;
  }
  return module;
}

}  // namespace

const GdalModule& gdal_module() {
  static std::string failure;
  static const GdalModule* module = load_module(failure);
  if (module == nullptr) throw CommandError(failure);
  return *module;
}

}  // namespace vorn::host
