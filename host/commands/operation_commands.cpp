// The raster commands: wind, window, resc, stretch, al, mos, FILL, buffer, clip.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/engine_commands.hpp"
#include "host/commands/raster_command.hpp"
#include "host/ops/header_edit.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/answers.hpp"
#include "host/script/command.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/outline.hpp"
#include "host/store/parallel.hpp"
#include "host/store/workspace.hpp"
#include "platform/errors.hpp"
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

// Puts a result whose rows `rows` makes a few at a time, made whole (on
// several threads) only when a command reads all its cells or it is written.
void put_made_by_rows(CommandContext& ctx, const std::string& name, Raster header,
                      const std::string& description, MaskRows rows) {
  header.description = description;
  auto shared = std::make_shared<const MaskRows>(std::move(rows));
  ctx.workspace.put_unpainted(
      name, std::move(header),
      [shared](Raster& r) {
        r.cells.resize_for_overwrite(r.cell_count());
        for_row_writes(
            r.cells, r.rows, static_cast<size_t>(r.columns),
            [&](int32_t first, int32_t end, uint8_t* cells) { (*shared)(first, end, cells); });
      },
      [shared](int32_t first, int32_t end, uint8_t* out) { (*shared)(first, end, out); });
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
  const auto lazy = ctx.workspace.unpainted(old_name);
  const Raster& source = lazy ? *lazy->raster : ctx.workspace.get_header(old_name);
  CellRange rows, columns;
  if (form == 'X') {
    window_ranges_xy(source, a, b, c, e, rows, columns);
  } else {
    window_ranges_rows_columns(source, static_cast<long long>(a), static_cast<long long>(b),
                               static_cast<long long>(c), static_cast<long long>(e), rows, columns);
  }
  // A raster whose rows are made a few at a time gives a window made so too.
  if (lazy) {
    put_made_by_rows(ctx, new_name, derived_header(source, rows, columns), description,
                     window_rows(source, rows, columns, lazy->rows));
    return;
  }
  // A raster not made yet (a clip) makes only the window's rows.
  const DeferredRaster* waiting = ctx.workspace.deferred(old_name);
  Raster result = waiting ? waiting->window(rows, columns)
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
  if (method == 'N') {
    // An unpainted polygon raster stays so: its cells on the new lattice
    // would come from the polygon.
    const auto lazy = ctx.workspace.unpainted(old_name);
    if (lazy && outline_of(*lazy->raster) != nullptr) {
      Raster result = rescale_header(*lazy->raster, row_factor, column_factor);
      attach_outline(result, outline_of(*lazy->raster)->rings, outline_of(*lazy->raster)->value);
      result.description = description;
      put_unpainted_polygon(ctx.workspace, new_name, std::move(result));
      return;
    }
  }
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
  // The base's lattice is all it gives: its cells, if not made, stay so.
  const Raster& base = ctx.workspace.get_header(base_name);
  if (const auto lazy = ctx.workspace.unpainted(name)) {
    if (const Outline* o = outline_of(*lazy->raster)) {
      // Unpainted, it stays so on the base's lattice.
      Raster aligned = align_header(base, *lazy->raster);
      attach_outline(aligned, o->rings, o->value);
      put_unpainted_polygon(ctx.workspace, name, std::move(aligned));
      return;
    }
    if (std::optional<Raster> header = aligned_header(base, *lazy->raster)) {
      // Already on the lattice: its rows are still made as they were. A
      // workspace that made its cells to change the header keeps them.
      Raster& target = ctx.workspace.get_header_mutable(name);
      header->cells = std::move(target.cells);
      target = std::move(*header);
      return;
    }
  }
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
// One batch of a mosaic as the mark of a base made ahead names it: its base,
// overlays and result, as the workspace keys them.
std::string batch_mark(const std::vector<std::string>& names, const std::string& result) {
  std::string mark;
  for (const std::string& name : names) mark += upper(host_path(raster_file_name(name))) + '\n';
  return mark + "= " + upper(host_path(raster_file_name(result))) + '\x1e';
}

bool mosaic_onto_base(CommandContext& ctx, const std::vector<std::string>& names,
                      const std::vector<const Raster*>& inputs, const std::string& new_name,
                      const std::string& description) {
  const std::string& base = names.front();
  if (same_raster(base, new_name) || !erased_next(ctx.dialogue, base)) return false;
  for (size_t k = 1; k < names.size(); ++k)
    if (same_raster(base, names[k])) return false;
  std::optional<Raster> result = mosaic_header_on_base(inputs);
  if (!result) return false;
  // A base made ahead (mosaic_ahead) holds this batch's overlays already.
  std::string ahead = ctx.workspace.ahead_mark(base);
  const std::string mark = batch_mark(names, new_name);
  const bool made_ahead = ahead.compare(0, mark.size(), mark) == 0;
  // A later batch's result made with these goes on with the cells.
  std::optional<Workspace::MadeAhead> later;
  if (made_ahead) later = ctx.workspace.take_made_ahead(base);
  std::optional<CellStore> cells = ctx.workspace.take_cells(base);
  if (!cells) return false;
  result->cells = std::move(*cells);
  if (!made_ahead) {
    const std::vector<const Raster*> overlays(inputs.begin() + 1, inputs.end());
    mosaic_overlays_into(*result, overlays, ctx.progress);
  }
  put_result(ctx, new_name, std::move(*result), description);
  if (made_ahead && ahead.size() > mark.size())
    ctx.workspace.mark_ahead(new_name, ahead.substr(mark.size()));
  if (later) ctx.workspace.keep_made_ahead(new_name, std::move(*later));
  return true;
}

// The batch of a mosaic in batches whose result a first batch made ahead
// (mosaic_ahead) with its base's cells: that result, on the lattice the
// batch gives it. False, with nothing changed, otherwise.
bool mosaic_made_ahead(CommandContext& ctx, const std::vector<std::string>& names,
                       const std::vector<const Raster*>& inputs, const std::string& new_name,
                       const std::string& description) {
  std::optional<Workspace::MadeAhead> made = ctx.workspace.take_made_ahead(names.front());
  if (!made) return false;
  // One for a batch further on stays for it.
  if (made->made_for != batch_mark(names, new_name)) {
    ctx.workspace.keep_made_ahead(names.front(), std::move(*made));
    return false;
  }
  std::optional<Raster> result = mosaic_header_on_base(inputs);
  if (!result || result->cell_count() != made->raster.cells.size()) return false;
  result->cells = std::move(made->raster.cells);
  put_result(ctx, new_name, std::move(*result), description);
  return true;
}

// A later batch of a mosaic in batches: the previous result replaces the
// previous base (erase, rename) and is this batch's base.
struct LaterBatch {
  std::string base;
  std::vector<std::string> overlays;
  std::string result;
  bool base_erased_next = false;  // the script's next command erases `base`
};

// The batches that follow a mosaic of `base` into `result` in the script, as
// far as each is the erase of the previous base, the rename of the previous
// result and a mosaic of it with other rasters into a new name.
std::vector<LaterBatch> later_batches(const Dialogue& d, std::string base, std::string result) {
  // A batch and the link before it: at most 19 lines.
  const std::vector<std::string> ahead = d.lines_ahead(size_t{20} * 400);
  std::vector<LaterBatch> batches;
  size_t at = 0;
  auto command = [&](const char* expected) {
    std::string word, rest;
    if (at >= ahead.size() || !parse_command_line(ahead[at], word, rest) ||
        upper(word) != expected || !rest.empty())
      return false;
    ++at;
    return true;
  };
  auto answer = [&](const char* prompt, std::string& value) {
    std::string word, rest;
    if (at >= ahead.size() || parse_command_line(ahead[at], word, rest) ||
        !match_prompt(ahead[at], prompt, value))
      return false;
    ++at;
    return true;
  };
  for (;;) {
    LaterBatch b;
    std::string erased, renamed, kind, count_text, description;
    if (!command("ERASE") || !answer("File:", erased) || !same_raster(erased, base)) break;
    if (!batches.empty()) batches.back().base_erased_next = true;
    // The result takes the name of the base just erased, so the rename
    // cannot fail.
    if (!command("RENAME") || !answer("Old file:", renamed) || !same_raster(renamed, result) ||
        !answer("New file:", b.base) || !same_raster(b.base, base) || same_raster(result, base))
      break;
    if (!command("MOS") || !answer("DGT or VORN file:", kind) || upper(kind) != "E" ||
        !answer("Number of old files:", count_text))
      break;
    long long count = 0;
    try {
      count = parse_integer(count_text, "number of old files", 1, 10);
    } catch (const CommandError&) {
      break;
    }
    std::string named_base;
    if (count < 2 || !answer("Base file:", named_base) || !same_raster(named_base, b.base)) break;
    bool complete = true;
    for (long long k = 1; k < count && complete; ++k) {
      b.overlays.emplace_back();
      complete = answer("Overlay file:", b.overlays.back()) && !b.overlays.back().empty();
    }
    if (!complete || !answer("New file:", b.result) || b.result.empty() ||
        !answer("Description:", description) || same_raster(b.result, b.base))
      break;
    base = b.base;
    result = b.result;
    batches.push_back(std::move(b));
  }
  return batches;
}

// The first batch of a mosaic in batches makes at once the result of the
// last batch whose base is erased after it: the batches in between find
// their overlays' cells there and write nothing, instead of each writing the
// whole growing result again. Their results are erased unread, all but the
// last one's, which is the same cells as batch by batch. False, with nothing
// changed, where fewer than two batches qualify or the lattices do not nest.
bool mosaic_ahead(CommandContext& ctx, const std::vector<std::string>& names,
                  const std::vector<const Raster*>& inputs, const std::string& new_name,
                  const std::string& description) {
  if (same_raster(names.front(), new_name)) return false;
  // A batch of a mosaic made ahead: nothing to make again.
  const std::string mark = batch_mark(names, new_name);
  if (ctx.workspace.ahead_mark(names.front()).compare(0, mark.size(), mark) == 0) return false;
  std::vector<LaterBatch> later = later_batches(ctx.dialogue, names.front(), new_name);
  // Up to the last batch whose base is erased next: that one's result is
  // read only by the batch after it, or by none. The batch after it, whose
  // base stays, is made in the same pass where it can be.
  std::optional<LaterBatch> last;
  while (!later.empty() && !later.back().base_erased_next) {
    last = std::move(later.back());
    later.pop_back();
  }
  if (later.empty() || !erased_next(ctx.dialogue, names.front())) return false;
  // The rasters the later batches read must be those there now: none of
  // the names the batches erase, rename or make.
  std::vector<std::string> chain{names.front(), new_name};
  for (const LaterBatch& b : later) chain.insert(chain.end(), {b.base, b.result});
  if (last) chain.insert(chain.end(), {last->base, last->result});
  // The overlays of `b` as they are now; false when one may not be read so.
  auto overlays_of = [&](const LaterBatch& b, std::vector<const Raster*>& rasters) {
    for (const std::string& overlay : b.overlays) {
      for (const std::string& name : chain)
        if (same_raster(overlay, name)) return false;
      // One that cannot be read fails its own batch, later.
      try {
        if (!ctx.workspace.exists(overlay)) return false;
        rasters.push_back(&ctx.workspace.get(overlay));
      } catch (const CommandError&) {
        return false;
      } catch (const RuntimeError&) {
        return false;
      }
    }
    return true;
  };
  std::vector<std::vector<const Raster*>> batches{inputs};
  for (const LaterBatch& b : later) {
    batches.emplace_back();
    if (!overlays_of(b, batches.back())) return false;
  }
  std::vector<const Raster*> last_overlays;
  if (last && !overlays_of(*last, last_overlays)) last_overlays.clear();
  std::optional<Raster> last_result;
  std::optional<Raster> result =
      mosaic_of_batches(batches, last_overlays, last_result, ctx.progress);
  if (!result) return false;
  put_result(ctx, new_name, std::move(*result), description);
  // The batches in between then need not read their overlays again.
  auto mark_of = [](const LaterBatch& b) {
    std::vector<std::string> batch_names{b.base};
    batch_names.insert(batch_names.end(), b.overlays.begin(), b.overlays.end());
    return batch_mark(batch_names, b.result);
  };
  std::string ahead;
  for (const LaterBatch& b : later) ahead += mark_of(b);
  ctx.workspace.mark_ahead(new_name, ahead);
  if (last_result)
    ctx.workspace.keep_made_ahead(new_name, {mark_of(*last), std::move(*last_result)});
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
  if (mosaic_made_ahead(ctx, names, inputs, new_name, description)) return;
  if (mosaic_ahead(ctx, names, inputs, new_name, description)) return;
  if (mosaic_onto_base(ctx, names, inputs, new_name, description)) return;
  put_result(ctx, new_name, mosaic(inputs, ctx.progress), description);
}

// True when the script erases `name` before any command reads it: the
// commands up to that erase only erase or edit the headers of other rasters.
bool erased_before_read(const Dialogue& d, const std::string& name) {
  const std::vector<std::string> ahead = d.lines_ahead(32);
  for (size_t at = 0; at < ahead.size(); ++at) {
    std::string word, rest, file;
    if (!parse_command_line(ahead[at], word, rest)) return false;
    word = upper(word);
    if (word == "ERASE" && rest.empty()) {
      if (at + 1 >= ahead.size() || parse_command_line(ahead[at + 1], word, rest) ||
          !match_prompt(ahead[at + 1], "File:", file))
        return false;
      if (same_raster(file, name)) return true;
      ++at;
    } else if (word == "HEAD" && !rest.empty()) {
      std::string edited, fields;
      split_head_arguments(rest, edited, fields);
      if (edited.empty() || same_raster(edited, name)) return false;
    } else {
      return false;
    }
  }
  return false;
}

// The raster `name` with its cells, taken from the workspace for a result
// that replaces it, when the script erases it before reading it again and
// the result has another name; nullopt otherwise.
std::optional<Raster> take_for_result(CommandContext& ctx, const std::string& name,
                                      const std::string& result_name) {
  if (same_raster(name, result_name) || !erased_before_read(ctx.dialogue, name))
    return std::nullopt;
  const Raster& source = ctx.workspace.get(name);
  std::optional<CellStore> cells = ctx.workspace.take_cells(name);
  if (!cells) return std::nullopt;
  Raster r = source;  // the header alone: its cells are taken
  r.cells = std::move(*cells);
  return r;
}

void fill_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string old_name = ask_name(d, "Old file:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  parse_integer(d.ask("Fill option:"), "fill option (only 1, gaps along rows and columns)", 1, 1);
  auto gap =
      static_cast<int>(parse_integer(d.ask("Maximum gap to fill:"), "maximum gap", 0, 32767));
  // A source erased before it is read again is filled in its own cells.
  if (std::optional<Raster> taken = take_for_result(ctx, old_name, new_name)) {
    put_result(ctx, new_name, fill_gaps_in_place(std::move(*taken), gap), description);
    return;
  }
  put_result(ctx, new_name, fill_gaps(ctx.workspace.get(old_name), gap), description);
}

void buffer_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string old_name = ask_name(d, "Old file:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  auto radius = static_cast<int>(parse_integer(d.ask("Radius:"), "radius", 0, 1000));
  auto direction = static_cast<int>(parse_integer(d.ask("Direction:"), "direction", 1, 15));
  // A mask (one value) is buffered from its runs of cells, its rows made
  // when read; its cells are read a few rows at a time where they are not
  // made either.
  const auto lazy = ctx.workspace.unpainted(old_name);
  const Raster& source = lazy ? *lazy->raster : ctx.workspace.get(old_name);
  if (std::optional<RowRuns> runs =
          single_value_runs(source, lazy ? lazy->rows : MaskRows(), ctx.progress)) {
    BufferOfRuns rows(std::make_shared<const RowRuns>(std::move(*runs)), radius, direction);
    put_made_by_rows(ctx, new_name, header_copy(source), description, std::move(rows));
    return;
  }
  put_result(ctx, new_name, buffer(ctx.workspace.get(old_name), radius, direction, ctx.progress),
             description);
}

bool same_lattice(const Raster& a, const Raster& b) {
  return a.cell_width == b.cell_width && a.cell_height == b.cell_height &&
         std::fabs(std::remainder(a.left_x - b.left_x, a.cell_width)) < 1e-6 * a.cell_width &&
         std::fabs(std::remainder(a.top_y - b.top_y, a.cell_height)) < 1e-6 * a.cell_height;
}

// The clip of `source` (the raster `old_name`) by `mask` put as `new_name`.
// When the script erases the source before reading it again, the clip is
// made in the source's own cells; and where the mask's rows are made as
// needed too (`mask_rows`, holding all it needs), the result is not made at
// all until a command needs it: a window of it clips only its own rows.
void clip_into_result(CommandContext& ctx, const std::string& old_name, const Raster& source,
                      const Raster& mask, int value, const MaskRows& mask_rows,
                      const std::shared_ptr<const Raster>& kept_mask, const std::string& new_name,
                      const std::string& description) {
  if (value >= 0 && value <= 255 && source.zone == mask.zone && &source != &mask &&
      !same_raster(old_name, new_name) && erased_before_read(ctx.dialogue, old_name)) {
    if (mask_rows || kept_mask) {
      if (std::shared_ptr<const Raster> src = ctx.workspace.share(old_name)) {
        auto plan = std::make_shared<const ClipRows>(*src, mask, value, mask_rows);
        put_made_by_rows(ctx, new_name, header_copy(*src), description,
                         [src, plan, kept_mask](int32_t first, int32_t end, uint8_t* out) {
                           (*plan)(src->cells.data(), first, end, out);
                         });
        return;
      }
    }
    if (std::optional<Raster> taken = take_for_result(ctx, old_name, new_name)) {
      put_result(ctx, new_name, clip_in_place(std::move(*taken), mask, value, mask_rows),
                 description);
      return;
    }
  }
  put_result(ctx, new_name, clip(source, mask, value, mask_rows), description);
}

void clip_command(CommandContext& ctx) {
  Dialogue& d = ctx.dialogue;
  std::string clip_name = ask_name(d, "Clip file:");
  std::string old_name = ask_name(d, "Old file:");
  std::string new_name = ask_name(d, "New file:");
  std::string description = d.ask("Description:");
  auto value = static_cast<int>(parse_integer(d.ask("Clip value:"), "clip value", 0, 255));
  const Raster& source = ctx.workspace.get(old_name);
  // An unpainted mask is read through its outline a few rows at a time.
  const auto lazy = ctx.workspace.unpainted(clip_name);
  const Raster& clip_raster = lazy ? *lazy->raster : ctx.workspace.get(clip_name);
  if (outline_of(clip_raster) != nullptr && !same_lattice(clip_raster, source)) {
    // A rasterised polygon on another lattice: rasterised again on the
    // source's own, row by row as the clip reads it.
    require_same_frame(source, clip_raster, "the clip file");
    Raster on_source = align_header(source, source);
    on_source.offsite = clip_raster.offsite;
    attach_outline(on_source, outline_of(clip_raster)->rings, outline_of(clip_raster)->value);
    std::shared_ptr<const Outline> outline = on_source.outline.shared();
    const uint8_t offsite = on_source.offsite;
    clip_into_result(
        ctx, old_name, source, on_source, value,
        [outline, offsite](int32_t first, int32_t end, uint8_t* out) {
          paint_outline_rows(*outline, offsite, first, end, out);
        },
        nullptr, new_name, description);
    return;
  }
  // A mask of cells that the script erases before reading it again, as the
  // source, is kept for a clip made only where read.
  std::shared_ptr<const Raster> kept_mask;
  if (!lazy && !same_raster(clip_name, old_name) && !same_raster(clip_name, new_name) &&
      erased_before_read(d, clip_name))
    kept_mask = ctx.workspace.share(clip_name);
  clip_into_result(ctx, old_name, source, kept_mask ? *kept_mask : clip_raster, value,
                   lazy ? lazy->rows : MaskRows(), kept_mask, new_name, description);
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
