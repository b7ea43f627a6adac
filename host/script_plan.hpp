#pragma once
// Reads a whole script before it runs and works out which commands depend on
// which rasters, so that independent commands can run at once. The plan
// holds while every command succeeds (a failed one leaves its raster as it
// was): a stretch with a failure runs again one command at a time. Each write
// of a name (a new raster, an erase, a rename, a header edit) makes a new
// version of it; a command joins the group of every command whose version it
// reads or changes. Groups of one stretch of commands share no version, so
// they may run in any order and at once, provided each keeps its own names
// until the stretch ends. A command whose effects the plan cannot bound (an
// export, a mosaic, an import that writes vector files, an unknown word)
// runs alone: it ends the stretch before it. A change of a raster made
// before the stretch (a header edit, al) goes to the group's own copy, of the
// header alone where only the header changes; its erase or rename runs alone.
#include <cstddef>
#include <string>
#include <vector>

namespace vorn::host {

struct PlannedCommand {
  size_t line = 0;  // index of its "Command:" line
  size_t end = 0;   // index of the line after its last answer line
  int group = 0;    // commands of one group run in script order
  // No later command of the stretch names a raster this one names, so its
  // failure, which leaves them as they were, changes nothing else.
  bool failure_contained = false;
};

// Consecutive commands that may run as independent groups.
struct Stretch {
  std::vector<PlannedCommand> commands;  // in script order
  int groups = 0;
  // The groups in the order they start: the most work first, so that a long
  // chain (an area mask beside the sheets) is not left to run alone last.
  std::vector<int> start_order;
  // How many of them, first in start_order, hold a command that works over a
  // whole area (a polygon raster, a buffer): long chains of large rasters,
  // beside which the other groups are short.
  int long_groups = 0;
  size_t first_line() const { return commands.front().line; }
  size_t end_line() const { return commands.back().end; }
};

// The stretches of at least two groups, in script order; every command outside
// them runs as it comes. Nothing after the first "Command: q" is planned.
std::vector<Stretch> plan_script(const std::vector<std::string>& lines);

}  // namespace vorn::host
