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

// Runs the groups of `stretch`, several at once on the engine's threads,
// each on a workspace of its own over `shared`. When all have ended, every
// command's lines go to `out` and `err` in script order and the rasters they
// left join `shared`.
StretchEnd run_stretch(const Stretch& stretch, const std::vector<std::string>& lines,
                       DiskWorkspace& shared, const std::string& host_dir, std::ostream& out,
                       std::ostream& err);

}  // namespace vorn::host
