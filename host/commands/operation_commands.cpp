// The raster commands: wind, window, resc, stretch, al, mos, FILL, buffer, clip.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/engine_commands.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/answers.hpp"
#include "host/script/command.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/outline.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

std::string ask_name(Dialogue& d, const char* prompt) {
  std::string name = d.ask(prompt);
  if (name.empty()) throw CommandError(std::string("no file named for \"") + prompt + "\"");
  return name;
}

void put_result(CommandContext& ctx, const std::string& name, Raster result,
                const std::string& description) {
  result.description = description;
  ctx.workspace.put(name, std::move(result));
}

void window_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  answer_choice(d.ask("Window VORN or DGT file:"), "window file type (only E, a VORN file)", "E");
  std::string old_name = ask_name(d, "Old file:");
  char form = answer_choice(d.ask("Use Row/column or X/Y coordinates:"), "coordinate choice", "RX");
  double a, b, c, e;
  if (form == 'X') {
    a = parse_real(d.ask("Top Y coordinate:"), "top Y coordinate");
    b = parse_real(d.ask("Bottom Y coordinate:"), "bottom Y coordinate");
    c = parse_real(d.ask("Left X coordinate:"), "left X coordinate");
    e = parse_real(d.ask("Right X coordinate:"), "right X coordinate");
  } else {
    a = static_cast<double>(parse_integer(d.ask("First row:"), "first row", -32768, 32767));
    b = static_cast<double>(parse_integer(d.ask("Last row:"), "last row", -32768, 32767));
    c = static_cast<double>(parse_integer(d.ask("First column:"), "first column", -32768, 32767));
    e = static_cast<double>(parse_integer(d.ask("Last column:"), "last column", -32768, 32767));
  }
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  // The header tells which cells the window takes; a result whose cells
  // wait makes only those.
  const Raster& source = ctx.workspace.get_header(old_name);
  CellRange rows, columns;
  if (form == 'X') {
    window_ranges_xy(source, a, b, c, e, rows, columns);
  } else {
    window_ranges_rows_columns(source, static_cast<long long>(a), static_cast<long long>(b),
                               static_cast<long long>(c), static_cast<long long>(e), rows, columns);
  }
  const DeferredRaster* waiting = ctx.workspace.deferred(old_name);
  Raster result = waiting != nullptr ? waiting->window(rows, columns)
                                     : window_cells(ctx.workspace.get(old_name), rows, columns);
  put_result(ctx, new_name, std::move(result), description);
}

void resc_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string old_name = ask_name(d, "Old file:");
  char method = answer_choice(d.ask("Enter resampling option, Nearest neighbor or Bilinear:"),
                              "resampling option", "NB");
  double row_factor = parse_real(d.ask("Row(y) scale factor:"), "row scale factor");
  double column_factor = parse_real(d.ask("Column(x) scale factor:"), "column scale factor");
  std::string new_name = ask_name(d, "New file:");
  std::string description;
  d.ask_optional("Description:", description);
  const Raster& source = ctx.workspace.get(old_name);
  const Resampling how = method == 'N' ? Resampling::nearest : Resampling::bilinear;
  // Where the workspace can wait, a window of the result (the next command,
  // as a rule) makes only its own cells.
  std::shared_ptr<const Raster> kept =
      outline_of(source) == nullptr ? ctx.workspace.share(old_name) : nullptr;
  if (kept) {
    DeferredRaster result;
    result.header = rescale_header(*kept, row_factor, column_factor);
    result.header.description = description;
    result.whole = [kept, row_factor, column_factor, how, description] {
      Raster r = rescale(*kept, row_factor, column_factor, how);
      r.description = description;
      return r;
    };
    result.window = [kept, whole = result.header, row_factor, column_factor, how](
                        CellRange rows, CellRange columns) {
      return rescale_window(*kept, whole, how, row_factor, column_factor, rows, columns);
    };
    ctx.workspace.put_deferred(new_name, std::move(result));
    return;
  }
  Raster result = rescale(source, row_factor, column_factor, how);
  // A rasterised polygon: its cells on the new lattice come from the polygon.
  if (method == 'N') refill_on_lattice(source, result);
  put_result(ctx, new_name, std::move(result), description);
}

void stretch_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string old_name = ask_name(d, "File to contrast stretch:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  auto black = static_cast<int>(parse_integer(d.ask("New black level:"), "black level", 0, 255));
  auto white = static_cast<int>(parse_integer(d.ask("New white level:"), "white level", 0, 255));
  put_result(ctx, new_name, stretch(ctx.workspace.get(old_name), black, white), description);
}

void align_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string base_name = ask_name(d, "Base file:");
  std::string name = ask_name(d, "File to align:");
  const Raster& base = ctx.workspace.get(base_name);
  const Raster& source = ctx.workspace.get(name);
  if (outline_of(source) != nullptr) {
    // A rasterised polygon is rasterised again on the base's lattice: its
    // edge falls where the polygon lies there, not up to half a cell off.
    Raster aligned = align_header(base, source);
    refill_on_lattice(source, aligned);
    ctx.workspace.put(name, std::move(aligned));
    return;
  }
  if (std::optional<Raster> header = aligned_header(base, source)) {
    // Already on the lattice: only the header changes.
    Raster& target = ctx.workspace.get_header_mutable(name);
    header->cells = std::move(target.cells);
    target = std::move(*header);
    return;
  }
  Raster aligned = align_to(base, source);
  ctx.workspace.put(name, std::move(aligned));
}

// True when the script's next command erases `name`: nothing reads it before.
bool erased_next(const Dialogue& d, const std::string& name) {
  const std::vector<std::string> ahead = d.lines_ahead(2);
  std::string word, rest, file;
  return ahead.size() == 2 && parse_command_line(ahead[0], word, rest) && upper(word) == "ERASE" &&
         !parse_command_line(ahead[1], word, rest) && match_prompt(ahead[1], "File:", file) &&
         same_raster(file, name);
}

// A batch of the mosaic whose result replaces its base (the next command
// erases the base, and the result is then renamed to it) takes the base's
// cells and writes only what the overlays cover, where the result keeps the
// base's lattice. False, with nothing changed, otherwise.
bool mosaic_onto_base(CommandContext& ctx, const std::vector<std::string>& names,
                      const std::vector<const Raster*>& inputs, const std::string& new_name,
                      const std::string& description) {
  const std::string& base = names.front();
  if (same_raster(base, new_name) || !erased_next(ctx.dialogue, base)) return false;
  for (size_t k = 1; k < names.size(); ++k)
    if (same_raster(base, names[k])) return false;
  std::optional<Raster> result = mosaic_header_on_base(inputs);
  if (!result) return false;
  std::optional<CellStore> cells = ctx.workspace.take_cells(base);
  if (!cells) return false;
  result->cells = std::move(*cells);
  const std::vector<const Raster*> overlays(inputs.begin() + 1, inputs.end());
  mosaic_overlays_into(*result, overlays, ctx.progress);
  put_result(ctx, new_name, std::move(*result), description);
  return true;
}

void mosaic_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  answer_choice(d.ask("DGT or VORN file:"), "file type (only E, VORN files)", "E");
  auto count = parse_integer(d.ask("Number of old files:"), "number of old files", 1, 10);
  std::vector<std::string> names;
  names.push_back(ask_name(d, "Base file:"));
  for (long long k = 1; k < count; ++k) names.push_back(ask_name(d, "Overlay file:"));
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  std::vector<const Raster*> inputs;
  for (const std::string& name : names) inputs.push_back(&ctx.workspace.get(name));
  if (mosaic_onto_base(ctx, names, inputs, new_name, description)) return;
  put_result(ctx, new_name, mosaic(inputs, ctx.progress), description);
}

void fill_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string old_name = ask_name(d, "Old file:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  parse_integer(d.ask("Fill option:"), "fill option (only 1, gaps along rows and columns)", 1, 1);
  auto gap =
      static_cast<int>(parse_integer(d.ask("Maximum gap to fill:"), "maximum gap", 0, 32767));
  put_result(ctx, new_name, fill_gaps(ctx.workspace.get(old_name), gap), description);
}

void buffer_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string old_name = ask_name(d, "Old file:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  auto radius = static_cast<int>(parse_integer(d.ask("Radius:"), "radius", 0, 1000));
  auto direction = static_cast<int>(parse_integer(d.ask("Direction:"), "direction", 1, 15));
  put_result(ctx, new_name, buffer(ctx.workspace.get(old_name), radius, direction, ctx.progress),
             description);
}

bool same_lattice(const Raster& a, const Raster& b) {
  return a.cell_width == b.cell_width && a.cell_height == b.cell_height &&
         std::fabs(std::remainder(a.left_x - b.left_x, a.cell_width)) < 1e-6 * a.cell_width &&
         std::fabs(std::remainder(a.top_y - b.top_y, a.cell_height)) < 1e-6 * a.cell_height;
}

void clip_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string clip_name = ask_name(d, "Clip file:");
  std::string old_name = ask_name(d, "Old file:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  auto value = static_cast<int>(parse_integer(d.ask("Clip value:"), "clip value", 0, 255));
  const Raster& clip_raster = ctx.workspace.get(clip_name);
  const Raster& source = ctx.workspace.get(old_name);
  if (outline_of(clip_raster) != nullptr && !same_lattice(clip_raster, source)) {
    // A rasterised polygon on another lattice: rasterised again on the
    // source's own.
    require_same_frame(source, clip_raster, "the clip file");
    Raster on_source = align_header(source, source);
    on_source.offsite = clip_raster.offsite;
    refill_on_lattice(clip_raster, on_source);
    put_result(ctx, new_name, clip(source, on_source, value), description);
    return;
  }
  put_result(ctx, new_name, clip(source, clip_raster, value), description);
}

}  // namespace

void register_raster_commands() {
  register_command("wind", window_command);
  register_command("window", window_command);
  register_command("resc", resc_command);
  register_command("stretch", stretch_command);
  register_command("al", align_command);
  register_command("mos", mosaic_command);
  register_command("FILL", fill_command);
  register_command("buffer", buffer_command);
  register_command("clip", clip_command);
}

}  // namespace vorn::host
