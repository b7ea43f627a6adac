#pragma once
// The change of UTM zone lives in a module of its own (vorn-proj.so beside
// vorn.exe), with PROJ alone: PROJ loads in about a quarter of GDAL's time,
// and the quarter-quad runs need nothing else of it.
#include "host/script/command.hpp"

namespace vorn::host {

// Changed whenever the table below changes.
inline constexpr int kProjModuleVersion = 1;

struct ProjModule {
  int version;
  void (*proj_command)(CommandContext&);
};

// The module, loaded on the first call. Throws CommandError naming the file
// and the reason when it cannot be loaded.
const ProjModule& proj_module();

extern "C" const ProjModule* vorn_proj_module();

}  // namespace vorn::host
