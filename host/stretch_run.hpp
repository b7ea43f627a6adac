#pragma once
// A stretch of independent command groups run at once, with the same
// outcome as one command after another.
#include <iosfwd>
#include <string>
#include <vector>

#include "host/script_plan.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

// Runs the groups of `stretch`, several at once under the engine's thread
// limit, each on a workspace of its own over `shared`. When all have ended,
// every command's lines go to `out` and `err` in script order and the
// rasters they left join `shared`. Returns false when some command failed or
// could not go on: then nothing has been written or changed, and the caller
// runs the stretch again one command at a time.
bool run_stretch(const Stretch& stretch, const std::vector<std::string>& lines,
                 DiskWorkspace& shared, const std::string& host_dir, std::ostream& out,
                 std::ostream& err);

}  // namespace vorn::host
