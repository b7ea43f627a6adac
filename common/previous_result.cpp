/*
 * Keeps in the run state a list of freed names, each with the file it held, if there was one.
 * free_result_name fills the list during the run; restoring or dropping then empties it, so a
 * second call finds nothing to do.
 */
#include "common/previous_result.hpp"

#include <unistd.h>

#include "common/frame.hpp"
#include "platform/path.hpp"

namespace vorn {

bool result_name_freed(const RunState& state, std::string_view name) {
  for (const PreviousResultFile& f : state.previous_result)
    if (same_name(f.name, name)) return true;
  return false;
}

void free_result_name(RunState& state, std::string_view name) {
  if (result_name_freed(state, name)) {
    delete_file(name);
    return;
  }
  PreviousResultFile entry;
  entry.name = std::string(name);
  if (file_exists(name)) {
    entry.moved = move_aside(name);
    entry.kept = true;
  }
  // Recorded only after the move succeeded: if move_aside throws, a later restore does not delete
  // the untouched original.
  state.previous_result.push_back(std::move(entry));
}

void restore_previous_result(RunState& state) noexcept {
  for (auto it = state.previous_result.rbegin(); it != state.previous_result.rend(); ++it) {
    // An exception leaving this noexcept function would end the program, and the remaining names
    // would not be restored.
    try {
      const std::string now = host_path(it->name);
      if (file_exists(it->name)) ::unlink(now.c_str());
    } catch (...) {
    }
    if (it->kept) move_back(it->moved);
  }
  state.previous_result.clear();
}

void drop_previous_result(RunState& state) noexcept {
  for (const PreviousResultFile& f : state.previous_result)
    if (f.kept) remove_aside(f.moved);
  state.previous_result.clear();
}

}  // namespace vorn
