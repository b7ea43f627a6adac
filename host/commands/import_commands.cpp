/*
 * Registers the commands that bring outside data in, and picks the importer for imp. The
 * dispatcher reads two numbers from the dialogue, the file type and then the import type, and
 * hands the same context to the chosen importer, which goes on asking from where the dialogue
 * stands. The prompts must therefore be consumed in this order. Modules are loaded when a command
 * reaches them, not at registration.
 */
#include "host/commands/import_commands.hpp"

#include <string>

#include "host/commands/gdal_module.hpp"
#include "host/commands/import_dispatch.hpp"
#include "host/commands/import_shape.hpp"
#include "host/commands/proj_module.hpp"
#include "host/commands/raster_command.hpp"
#include "host/io/import_doq.hpp"
#include "host/io/import_points.hpp"
#include "host/script/answers.hpp"
#include "host/script/command.hpp"

namespace vorn::host {

namespace {

constexpr long long kRasterFile = 1;
constexpr long long kVectorFile = 2;

}  // namespace

void imp_command(CommandContext& ctx) {
  const long long file_type =
      parse_integer(ctx.dialogue.ask("VORN7 file type: "), "VORN7 file type");
  const long long import_type =
      parse_integer(ctx.dialogue.ask("Import file type: "), "import file type");
  if (file_type == kRasterFile) {
    switch (import_type) {
      case 3:
        // Each importer is returned from directly; a break instead leads to the error at the end
        // of the function.
        return import_doq(ctx);
      case 9:
        return import_shape_raster(ctx);
      case 12:
        return gdal_module().import_tiff(ctx);
      default:
        break;
    }
  } else if (file_type == kVectorFile) {
    switch (import_type) {
      case 3:
        gdal_module();  // a missing module is reported before the drawing is looked at
        return import_dxf_dgt(ctx);
      case 5:
        return import_points(ctx);
      case 6:
        return import_shape_dgt(ctx);
      default:
        break;
    }
  } else {
    throw CommandError("VORN7 file type " + std::to_string(file_type) +
                       " is neither 1 (raster) nor 2 (vector)");
  }
  // Reached when the file type is valid but the pair is not: import type 5 is read for file type
  // 2, yet with file type 1 it ends here.
  throw CommandError("import file type " + std::to_string(import_type) +
                     " is not one this engine reads for VORN7 file type " +
                     std::to_string(file_type));
}

void register_import_commands() {
  register_command("imp", imp_command);
  register_command("proj", [](CommandContext& ctx) { proj_module().proj_command(ctx); });
  register_command("raster", raster_command);
}

}  // namespace vorn::host
