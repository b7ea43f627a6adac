#include "host/commands/proj_command.hpp"

#include <memory>
#include <string>

#include "host/ops/zone_change.hpp"
#include "host/script/answers.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

void proj_command(CommandContext& ctx) {
  const std::string old_name = trimmed(ctx.dialogue.ask("Old file: "));
  const long long from_zone = parse_integer(ctx.dialogue.ask("UTM zone of old file: "), "UTM zone");
  const std::string new_name = trimmed(ctx.dialogue.ask("New file: "));
  const std::string description = trimmed(ctx.dialogue.ask("Description:"));
  const long long to_zone = parse_integer(ctx.dialogue.ask("UTM zone of new file: "), "UTM zone");
  if (new_name.empty()) throw CommandError("no new file named");
  if (from_zone < 1 || from_zone > 60 || to_zone < 1 || to_zone > 60) {
    throw CommandError("UTM zones " + std::to_string(from_zone) + " and " +
                       std::to_string(to_zone) + ": both must lie in 1 to 60");
  }
  // A source whose cells wait stays so: a window of the result makes only
  // the source cells under it.
  if (const DeferredRaster* waiting = ctx.workspace.deferred(old_name)) {
    auto inner = std::make_shared<const DeferredRaster>(*waiting);
    DeferredRaster result;
    if (change_zone_deferred(ctx.workspace.get_header(old_name), inner, static_cast<int>(from_zone),
                             static_cast<int>(to_zone), description, result)) {
      ctx.workspace.put_deferred(new_name, std::move(result));
      return;
    }
  }
  const Raster& source = ctx.workspace.get(old_name);
  // Where the workspace can wait, a window of the result (the next command,
  // as a rule) makes only its own cells.
  if (std::shared_ptr<const Raster> kept = ctx.workspace.share(old_name)) {
    DeferredRaster result;
    if (change_zone_deferred(kept, static_cast<int>(from_zone), static_cast<int>(to_zone),
                             description, result)) {
      ctx.workspace.put_deferred(new_name, std::move(result));
      return;
    }
  }
  Raster result =
      change_zone(source, static_cast<int>(from_zone), static_cast<int>(to_zone), ctx.progress);
  if (!description.empty()) result.description = description;
  ctx.workspace.put(new_name, std::move(result));
}

}  // namespace vorn::host
