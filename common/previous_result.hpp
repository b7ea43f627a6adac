#pragma once
// The previous result of a run with the same output name. Its files are moved
// aside where the run frees their names for the host, put back when the run
// does not complete (a fatal stop, a run-time error, a failed host run) and
// removed once it has.
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// Frees `name` for the host. The first time in a run an existing file is
// moved aside; a file found under a name freed before is this run's own and
// is deleted. A name that held no file is remembered too: whatever a failed
// run leaves there goes.
void free_result_name(RunState& state, std::string_view name);
// Whether `name` was freed before in this run: a file there is this run's own.
bool result_name_freed(const RunState& state, std::string_view name);
// The run did not complete: every freed name holds again what it held before
// the run. Never throws; does what it can.
void restore_previous_result(RunState& state) noexcept;
// The run completed: the moved files go.
void drop_previous_result(RunState& state) noexcept;

}  // namespace vorn
