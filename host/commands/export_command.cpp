// exp: a VORN raster to a GeoTIFF (type 6) or an Erdas 7.x GIS file (type 2).
#include <string>

#include "host/commands/engine_commands.hpp"
#include "host/commands/gdal_module.hpp"
#include "host/io/color_table.hpp"
#include "host/script/answers.hpp"
#include "host/script/command.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

constexpr long long kErdasType = 2;
constexpr long long kTiffType = 6;

void export_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  // A vector file type is refused here: the accepted range is 1 to 1, so an answer of 2 fails
  // before the next prompt is read.
  parse_integer(d.ask("VORN7 file type:"), "VORN7 file type (only 1, a raster)", 1, 1);
  long long type = parse_integer(d.ask("Export file type:"), "export file type", 1, 99);
  // The parse above admits 1 to 99; this narrows it to the two types handled below. An answer of
  // 3, for example, parses but stops here, before a file name is asked for.
  if (type != kErdasType && type != kTiffType)
    throw CommandError("export file type " + std::to_string(type) +
                       " is not known (2 Erdas GIS, 6 TIFF)");
  std::string source = d.ask("VORN file:");
  std::string target = d.ask(type == kTiffType ? "New TIFF file:" : "New Erdas file:");
  std::string color = d.ask("Color file:");
  if (type == kErdasType) {
    std::string legend;
    // Asked for type 2 only. A script that lacks the line passes, and so does one that leaves the
    // answer empty; only a named legend is an error.
    if (d.ask_optional("Legend file:", legend) && !legend.empty())
      throw CommandError("legend files are not supported");
  }
  if (source.empty() || target.empty()) throw CommandError("no file named");
  const Raster& raster = ctx.workspace.get(source);
  ColorTable colors = read_color_table(color_file_path(color, ctx.host_dir));
  // Only types 2 and 6 reach this point, so the else branch means Erdas.
  if (type == kTiffType)
    gdal_module().export_geotiff(raster, colors, with_default_extension(target, ".tif"));
  else
    gdal_module().export_erdas(raster, colors, with_default_extension(target, ".gis"));
}

}  // namespace

void register_export_commands() { register_command("exp", export_command); }

}  // namespace vorn::host
