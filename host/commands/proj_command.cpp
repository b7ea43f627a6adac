#include "host/commands/proj_command.hpp"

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
  Raster result = change_zone(ctx.workspace.get(old_name), static_cast<int>(from_zone),
                              static_cast<int>(to_zone), ctx.progress);
  if (!description.empty()) result.description = description;
  ctx.workspace.put(new_name, std::move(result));
}

}  // namespace vorn::host
