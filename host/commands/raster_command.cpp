/*
 * Turns the polygon of a digitizer file into a raster whose cells take the polygon's label value.
 * Both public rasterisers share one path: the unpainted form checks the file, sizes the grid and
 * attaches the outline, and the painted form then fills the cells from that outline. The command
 * asks its questions, takes the unpainted form and hands it to the workspace.
 */
#include "host/commands/raster_command.hpp"

#include <cctype>
#include <string>

#include "host/io/polygon_dgt.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/ops/polygon.hpp"
#include "host/script/answers.hpp"
#include "host/store/outline.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

namespace {

constexpr int32_t kHighestLabel = 254;  // 255 is the offsite value

}  // namespace

Raster rasterize_dgt_unpainted(const DgtFile& file, double cell, std::string_view name) {
  const DgtPolygon polygon = polygon_of(file);
  const std::string what = "DGT file " + std::string(name);
  if (polygon.rings.empty()) throw CommandError(what + " holds no lines");
  if (polygon.label == 0) throw CommandError(what + " has no label record");
  // Zero was refused above with its own message, so this catches negative labels and those over
  // 254. It must come before the cast to uint8_t below, where a label of 300 would wrap to 44.
  if (polygon.label < 1 || polygon.label > kHighestLabel) {
    throw CommandError(what + ": label " + std::to_string(polygon.label) +
                       " is not a cell value (1 to 254)");
  }
  Raster raster = aligned_header(bounds(polygon.rings), cell);
  // The raster shares ownership of its own copy of the rings, since the local polygon ends with
  // this function.
  attach_outline(raster, std::make_shared<const std::vector<Ring>>(polygon.rings),
                 static_cast<uint8_t>(polygon.label));
  raster.frame_known = false;  // a DGT file names no zone or datum
  return raster;
}

Raster rasterize_dgt(const DgtFile& file, double cell, std::string_view name) {
  Raster raster = rasterize_dgt_unpainted(file, cell, name);
  paint_from_outline(raster, raster.offsite);
  return raster;
}

void raster_command(CommandContext& ctx) {
  const std::string dgt_name = trimmed(ctx.dialogue.ask("Digitizer file: "));
  const double cell = parse_real(ctx.dialogue.ask("Cell width: "), "cell width");
  const std::string kind = trimmed(ctx.dialogue.ask("Polygon or Line/point file: "));
  const std::string vorn_name = trimmed(ctx.dialogue.ask("VORN file: "));
  const std::string description = trimmed(ctx.dialogue.ask("Description: "));
  // Just the first letter counts, in either case, so "p" and "Polygon" both pass. The empty test
  // comes first so that kind[0] is a real character, and the cast keeps toupper defined for bytes
  // above 127.
  if (kind.empty() || std::toupper(static_cast<unsigned char>(kind[0])) != 'P') {
    throw CommandError("\"" + kind + "\": only polygon files (P) are rasterised");
  }
  if (vorn_name.empty()) throw CommandError("no VORN file named");
  // The cells are painted where a command needs them; a clip reads them a
  // few rows at a time.
  Raster raster = rasterize_dgt_unpainted(read_dgt(dgt_name), cell, dgt_name);
  raster.description = description;
  put_unpainted_polygon(ctx.workspace, vorn_name, std::move(raster));
}

}  // namespace vorn::host
