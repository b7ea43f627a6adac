#pragma once
// The proj command: a raster moved into another UTM zone (host/ops/zone_change.hpp).
#include "host/script/command.hpp"

namespace vorn::host {

void proj_command(CommandContext& ctx);

}  // namespace vorn::host
