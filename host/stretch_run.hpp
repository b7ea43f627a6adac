#pragma once
// A stretch of independent command groups run at once, with the same
// outcome as one command after another.
#include <iosfwd>
#include <string>
#include <vector>

#include "host/script_plan.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

struct StretchEnd {
  // False: some command could not go on, or failed where its failure could
  // change what later commands do. Then nothing has been written or changed,
  // and the caller runs the stretch again one command at a time.
  bool kept = false;
  bool failed = false;  // kept, with a failure line of a command among them
};

// How a stretch's groups share the run's threads.
struct StretchLanes {
  // Pool threads kept for the long groups' parallel steps while short
  // groups run.
  unsigned kept = 0;
  // Lanes the groups run on, the long groups' first, and the pool threads
  // that become lanes too once the last long group has ended.
  size_t lanes = 0;
  size_t spare = 0;
};

// The lanes for `groups` groups, `long_groups` of them long, on `cores`
// threads.
StretchLanes stretch_lanes(unsigned cores, size_t groups, size_t long_groups);

// Runs the groups of `stretch`, several at once on the engine's threads,
// each on a workspace of its own over `shared`. When all have ended, every
// command's lines go to `out` and `err` in script order and the rasters they
// left join `shared`.
StretchEnd run_stretch(const Stretch& stretch, const std::vector<std::string>& lines,
                       DiskWorkspace& shared, const std::string& host_dir, std::ostream& out,
                       std::ostream& err);

}  // namespace vorn::host
