#include "host/stretch_run.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/command_run.hpp"
#include "host/script/transcript.hpp"
#include "host/store/overlay_workspace.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

bool run_stretch(const Stretch& stretch, const std::vector<std::string>& lines,
                 DiskWorkspace& shared, const std::string& host_dir, std::ostream& out,
                 std::ostream& err) {
  const size_t count = stretch.commands.size();
  const auto groups = static_cast<size_t>(stretch.groups);
  std::vector<std::vector<size_t>> members(groups);
  for (size_t n = 0; n < count; ++n)
    members[static_cast<size_t>(stretch.commands[n].group)].push_back(n);
  std::mutex shared_lock;
  std::vector<std::unique_ptr<OverlayWorkspace>> own;
  for (size_t g = 0; g < groups; ++g)
    own.push_back(std::make_unique<OverlayWorkspace>(shared, shared_lock));
  std::vector<std::unique_ptr<Transcript>> transcripts;
  for (size_t n = 0; n < count; ++n) transcripts.push_back(std::make_unique<Transcript>());

  // Each group on one thread; each command shares the cores with the groups
  // running as it starts, so that the last groups of a stretch get more.
  const unsigned cores = thread_limit();
  const auto runners = static_cast<unsigned>(std::min<size_t>(groups, cores));
  std::atomic<size_t> next{0};
  std::atomic<unsigned> running{0};
  std::atomic<bool> halted{false};
  auto work = [&] {
    try {
      for (size_t g = next++; g < groups && !halted; g = next++) {
        ++running;
        OverlayWorkspace& ws = *own[g];
        for (size_t n : members[g]) {
          if (halted) break;
          ThreadShare limit(std::max(1u, cores / std::max(1u, running.load())));
          Transcript& t = *transcripts[n];
          ws.set_command(stretch.commands[n].line);
          CommandRun run = run_command(
              lines, stretch.commands[n].line, ws, [&] { return ws.take_changed(); }, host_dir,
              CommandStreams{t.out(), t.err(), &t.notes(), false});
          // Either way the stretch runs again one command at a time.
          if (run.halted || run.reported) halted = true;
        }
        // Cells a window did not take are made now, on this group's thread.
        if (!halted) {
          ThreadShare limit(std::max(1u, cores / std::max(1u, running.load())));
          ws.make_waiting_cells();
        }
        --running;
      }
    } catch (...) {
      halted = true;
    }
  };
  std::vector<std::thread> pool;
  try {
    for (unsigned r = 1; r < runners; ++r) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the groups go to those there are.
  }
  work();
  for (auto& t : pool) t.join();
  // The plan holds for commands that succeed: one that fails leaves the
  // raster it would have made as it was, which a later command of another
  // group may read. Run one at a time, such a stretch may end otherwise.
  if (halted) return false;
  for (size_t n = 0; n < count; ++n) transcripts[n]->replay(out, err, std::cerr);
  std::vector<const OverlayWorkspace*> outcomes;
  outcomes.reserve(own.size());
  for (const auto& ws : own) outcomes.push_back(ws.get());
  commit_groups(outcomes, shared);
  return true;
}

}  // namespace vorn::host
