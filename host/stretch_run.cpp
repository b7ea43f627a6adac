#include "host/stretch_run.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/format.hpp"
#include "host/command_profile.hpp"
#include "host/command_run.hpp"
#include "host/script/transcript.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/overlay_workspace.hpp"
#include "host/store/parallel.hpp"
#include "host/store/worker_pool.hpp"

namespace vorn::host {

StretchEnd run_stretch(const Stretch& stretch, const std::vector<std::string>& lines,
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

  // The groups run on lanes taken from the run's pool, the long ones (an
  // area mask) first, each on a lane of its own with every thread its steps
  // can get; the short ones (a sheet's chain) share the other lanes, one
  // thread each while a long one runs, the cores between them otherwise.
  // The pool threads not on a lane serve the long groups' parallel steps,
  // and so do the lanes once no group is left to start.
  const unsigned cores = worker_threads();
  const auto long_groups = static_cast<size_t>(stretch.long_groups);
  // Threads kept for the long groups' steps while short groups run.
  const unsigned kept = long_groups > 0 ? cores / 2 : 0;
  const auto short_lanes = static_cast<size_t>(std::max<long long>(
      1, static_cast<long long>(cores - kept) - static_cast<long long>(long_groups)));
  const size_t lanes = std::min(groups, long_groups + short_lanes);
  // Long groups not ended yet, short ones running.
  std::atomic<unsigned> long_running{static_cast<unsigned>(long_groups)};
  std::atomic<unsigned> short_running{0};
  std::atomic<bool> halted{false};
  std::atomic<bool> failed{false};
  CommandProfile profile;
  profile.start();
  // What the threads waited for meanwhile, for the profile.
  const WaitSeconds waits_before = wait_seconds();
  const double idle_before = WorkerPool::shared().idle_seconds();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  // Each group's start and end, in seconds from the stretch's start.
  std::vector<std::pair<double, double>> spans(groups);
  // A short group's share of the cores as one of its commands starts.
  auto short_share = [&] {
    const unsigned free = cores - (long_running > 0 ? kept : 0);
    return std::max(1u, free / std::max(1u, short_running.load()));
  };
  // Why the stretch runs again, for the profile: the first command to stop it.
  std::mutex halt_lock;
  std::string halt_reason;
  auto note_halt = [&](size_t n, const std::string& reason) {
    std::lock_guard<std::mutex> hold(halt_lock);
    if (halt_reason.empty())
      halt_reason = "script line " + std::to_string(stretch.commands[n].line + 1) + ": " + reason;
    halted = true;
  };
  auto run_members = [&](size_t g, bool is_long) {
    try {
      OverlayWorkspace& ws = *own[g];
      for (size_t n : members[g]) {
        if (halted) return;
        Transcript& t = *transcripts[n];
        std::optional<ThreadShare> share;
        if (!is_long) share.emplace(short_share());
        ws.set_command(stretch.commands[n].line);
        CommandRun run = run_command(
            lines, stretch.commands[n].line, ws, [&] { return ws.take_changed(); }, host_dir,
            CommandStreams{t.out(), t.err(), &t.notes(), false});
        if (run.reported) failed = true;
        // A failure leaves the rasters it names as they were; where a later
        // command names one of them, or the engine cannot go on, the stretch
        // runs again one command at a time.
        if (run.halted || (run.reported && !stretch.commands[n].failure_contained)) {
          note_halt(n, run.failure);
          return;
        }
      }
      // Cells a window did not take are made now, on this group's thread.
      std::optional<ThreadShare> share;
      if (!is_long) share.emplace(short_share());
      ws.make_waiting_cells();
    } catch (const std::exception& e) {
      note_halt(members[g].back(), e.what());
    } catch (...) {
      note_halt(members[g].back(), "internal error");
    }
  };
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
  // The k-th group to start.
  auto run_group = [&](size_t k) {
    const bool is_long = k < long_groups;
    const size_t g =
        k < stretch.start_order.size() ? static_cast<size_t>(stretch.start_order[k]) : k;
    if (!is_long) ++short_running;
    spans[g].first = since();
    if (!halted) run_members(g, is_long);
    spans[g].second = since();
    --(is_long ? long_running : short_running);
  };
  std::atomic<size_t> next{0};
  // The threads kept for the long groups' steps become lanes too once the
  // last long group has ended: the thread that ended it starts them and
  // takes one itself, so that the short groups left get every core.
  const size_t spare = std::min(groups, static_cast<size_t>(cores)) - std::min(groups, lanes);
  std::atomic<size_t> long_left{long_groups};
  std::function<void(size_t)> lane = [&](size_t) {
    for (size_t k = next++; k < groups; k = next++) {
      run_group(k);
      if (k < long_groups && --long_left == 0 && spare > 0 && next < groups)
        WorkerPool::shared().run(spare, lane);
    }
  };
  try {
    WorkerPool::shared().run(lanes, lane);
  } catch (...) {
    halted = true;
  }
  StretchEnd end;
  if (halted) {
    if (profile.enabled())
      profile.report(err, std::to_string(count) + " commands in " + std::to_string(groups) +
                              " groups at once, run again one at a time (" + halt_reason + ")");
    return end;
  }
  for (size_t n = 0; n < count; ++n) transcripts[n]->replay(out, err, std::cerr);
  if (profile.enabled()) {
    const WaitSeconds waits = wait_seconds();
    size_t last = 0;
    for (size_t g = 1; g < groups; ++g)
      if (spans[g].second > spans[last].second) last = g;
    double others = 0;
    for (size_t g = 0; g < groups; ++g)
      if (g != last) others = std::max(others, spans[g].second);
    profile.report(err, std::to_string(count) + " commands in " + std::to_string(groups) +
                            " groups at once (the last to end ran " +
                            fixed(spans[last].first, 1, 2) + " to " +
                            fixed(spans[last].second, 1, 2) + " s, from script line " +
                            std::to_string(stretch.commands[members[last].front()].line + 1) +
                            "; the others had ended at " + fixed(others, 1, 2) + " s; on " +
                            std::to_string(lanes) + " lanes of " + std::to_string(cores) +
                            " threads, which waited " +
                            fixed(waits.memory_limit - waits_before.memory_limit, 1, 2) +
                            " s at the memory limit, " +
                            fixed(waits.file_writers - waits_before.file_writers, 1, 2) +
                            " s for another writer of a file and " +
                            fixed(WorkerPool::shared().idle_seconds() - idle_before, 1, 2) +
                            " s idle in the pool)");
  }
  std::vector<const OverlayWorkspace*> outcomes;
  outcomes.reserve(own.size());
  for (const auto& ws : own) outcomes.push_back(ws.get());
  commit_groups(outcomes, shared);
  end.kept = true;
  end.failed = failed;
  return end;
}

}  // namespace vorn::host
