// The table vorn-proj.so hands to the engine.
#include "host/commands/proj_command.hpp"
#include "host/commands/proj_module.hpp"

namespace vorn::host {

extern "C" const ProjModule* vorn_proj_module() {
  static const ProjModule table{kProjModuleVersion, proj_command};
  return &table;
}

}  // namespace vorn::host
