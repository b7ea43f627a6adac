// erase, rename and the header edits head and HEAD.
#include <string>

#include "host/commands/engine_commands.hpp"
#include "host/ops/header_edit.hpp"
#include "host/script/answers.hpp"
#include "host/script/command.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

namespace {

void erase_command(CommandContext& ctx) {
  std::string name = ctx.dialogue.ask("File:");
  if (name.empty()) throw CommandError("no file named");
  ctx.workspace.erase(name);
}

// Both answers are taken before either is checked, and the workspace is touched only once both
// names are known to be non-empty.
void rename_command(CommandContext& ctx) {
  std::string from = ctx.dialogue.ask("Old file:");
  std::string to = ctx.dialogue.ask("New file:");
  if (from.empty() || to.empty()) throw CommandError("both the old and the new name are needed");
  ctx.workspace.rename(from, to);
}

// The dialogue shows the current values inside its prompts ("First row = 1 :");
// an empty answer keeps the value.
HeaderEdit ask_header_edit(Dialogue& d) {
  // Fields left unset mean "no change", so this starts with nothing set and gains only what was
  // answered.
  HeaderEdit edit;
  // An empty answer becomes nullopt instead of reaching the parser. Others must fit a signed
  // 16-bit range: 32767 passes, 32768 does not.
  auto integer = [&](const char* prompt, const char* what) -> std::optional<long long> {
    std::string a = d.ask(prompt);
    if (a.empty()) return std::nullopt;
    return parse_integer(a, what, -32768, 32767);
  };
  // Same rule for empty answers as above, but this call sets no range.
  auto real = [&](const char* prompt, const char* what) -> std::optional<double> {
    std::string a = d.ask(prompt);
    if (a.empty()) return std::nullopt;
    return parse_real(a, what);
  };
  edit.first_row = integer("First row = * :", "first row");
  edit.first_column = integer("First column = * :", "first column");
  edit.top_y = real("Alternate first row = * :", "alternate first row");
  edit.bottom_y = real("Alternate last row = * :", "alternate last row");
  edit.left_x = real("Alternate first column = * :", "alternate first column");
  edit.right_x = real("Alternate last column = * :", "alternate last column");
  edit.cell_area = real("Cell area:", "cell area");
  std::string description = d.ask("Description:");
  // Because empty means "keep", this dialogue cannot blank an existing description.
  if (!description.empty()) edit.description = description;
  std::string offsite = d.ask("Offsite:");
  if (!offsite.empty()) edit.offsite = parse_integer(offsite, "offsite value", 0, 255);
  return edit;
}

// Takes the edit in one of two forms, arguments on the command line or a dialogue, and brings both
// to the same name and HeaderEdit, so the code after the branch need not know which was used.
void head_command(CommandContext& ctx) {
  std::string name;
  HeaderEdit edit;
  if (ctx.inline_args.empty()) {
    name = ctx.dialogue.ask("File:");
    edit = ask_header_edit(ctx.dialogue);
  } else {
    std::string fields;
    split_head_arguments(ctx.inline_args, name, fields);
    edit = parse_head_fields(fields);
  }
  if (name.empty()) throw CommandError("no file named");
  // A result whose cells wait keeps them waiting: no edit changes a cell.
  if (const DeferredRaster* waiting = ctx.workspace.deferred(name)) {
    const Raster& before = ctx.workspace.get_header(name);
    // The edit goes onto a copy because edited_waiting needs the header both before and after it.
    // If the edit throws, the workspace still holds the waiting raster as it was. The replacement
    // comes last, after the final use of `waiting` and `before`, which came from the workspace.
    Raster edited = before;
    apply_header_edit(edited, edit);
    ctx.workspace.replace_waiting(name, edited_waiting(*waiting, before, edited, edit));
    return;
  }
  // A failing edit throws before it changes anything.
  apply_header_edit(ctx.workspace.get_header_mutable(name), edit);
}

}  // namespace

void register_file_commands() {
  register_command("erase", erase_command);
  register_command("rename", rename_command);
  register_command("head", head_command);
}

// Gathers the three groups declared in the header. The imp, proj and raster commands are not among
// them; register_import_commands adds those.
void register_engine_commands() {
  register_file_commands();
  register_raster_commands();
  register_export_commands();
}

}  // namespace vorn::host
