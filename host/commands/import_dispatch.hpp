#pragma once
// The imp command: the VORN7 file type (1 raster, 2 vector) and the import
// type choose the importer.
#include "host/script/command.hpp"

namespace vorn::host {

void imp_command(CommandContext& ctx);

}  // namespace vorn::host
