/*
 * Runs one script command from its "Command:" line to the index of the next one. The word selects
 * a registered function, which reads its answers through a dialogue over the same lines; whatever
 * it throws is turned into a failure text and, for some kinds, a halt. Without a halt, the changed
 * rasters are collected, success is logged and the search for the next command starts where the
 * dialogue stopped.
 */
#include "host/command_run.hpp"

#include <chrono>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "common/format.hpp"
#include "host/command_profile.hpp"
#include "host/script/progress_meter.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/script/stop_request.hpp"
#include "host/store/workspace.hpp"
#include "platform/errors.hpp"

namespace vorn::host {

namespace {

std::string describe_changes(Workspace& workspace, const std::vector<std::string>& changed) {
  std::string text;
  for (const std::string& name : changed) {
    // A changed name may since have been erased or renamed by the same command.
    if (!workspace.exists(name)) continue;
    const Raster& r = workspace.get_header(name);
    text += " " + name + " " + std::to_string(r.rows) + " x " + std::to_string(r.columns);
  }
  return text;
}

}  // namespace

bool blank_line(const std::string& line) {
  return line.find_first_not_of(" \t\r\f\x1a") == std::string::npos;
}

// Returns lines.size() when no command follows, which ends a loop over the script.
size_t next_command(const std::vector<std::string>& lines, size_t from) {
  std::string word, rest;
  while (from < lines.size() && !parse_command_line(lines[from], word, rest)) ++from;
  return from;
}

void report_failure(std::ostream& err, const std::string& word, int line,
                    const std::string& reason) {
  err << (word.empty() ? std::string("script") : word) << ": " << reason << " (script line " << line
      << ")" << std::endl;
}

CommandRun run_command(const std::vector<std::string>& lines, size_t at, Workspace& workspace,
                       const std::function<std::vector<std::string>()>& take_changed,
                       const std::string& host_dir, const CommandStreams& streams) {
  CommandRun run;
  auto report = [&](const std::string& word, int line, const std::string& reason) {
    report_failure(streams.err, word, line, reason);
    run.reported = true;
  };
  std::string word, rest;
  parse_command_line(lines[at], word, rest);
  const CommandFn* fn = word.empty() ? nullptr : find_command(word);
  if (fn == nullptr) {
    // `at` counts from zero, script lines from one. On this path run.failure stays empty; only
    // `reported` shows the error.
    report(word, static_cast<int>(at + 1),
           word.empty() ? "no command word after \"Command:\"" : "unknown command " + word);
    run.next = next_command(lines, at + 1);
    return run;
  }
  ScriptDialogue dialogue(lines, at);
  CommandContext ctx{dialogue, workspace, rest, host_dir, streams.out};
  ctx.notes = streams.notes;
  std::optional<ProgressMeter> meter;
  if (streams.terminal) {
    meter.emplace(streams.err, word);
    ctx.progress = meter->progress();
  }
  auto start = std::chrono::steady_clock::now();
  CommandProfile profile;
  profile.start();
  bool ok = false;
  bool stopped = false;
  std::string failure;
  // The specific handlers must precede std::exception, which would otherwise take a CommandError,
  // bad_alloc or logic_error first and lose the halt of the last two.
  try {
    (*fn)(ctx);
    ok = true;
  } catch (const StopRequested& e) {
    // Not the command's failure: the run ends, with no line of its own.
    failure = stop_cause(e.signal);
    run.halted = true;
    stopped = true;
  } catch (const CommandError& e) {
    failure = e.what();
  } catch (const RuntimeError& e) {
    failure = e.reason();
    // Other run-time errors fail just this command, and the script goes on.
    run.halted = e.code() == kDiskWriteError;
  } catch (const std::bad_alloc&) {
    failure = "not enough memory";
    run.halted = true;
  } catch (const std::logic_error& e) {
    failure = std::string("internal error: ") + e.what();
    run.halted = true;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "internal error";
    run.halted = true;
  }
  // The meter writes to the same stream as the lines below, so it finishes first.
  if (meter) meter->finish();
  profile.report(streams.err, word);
  run.line = dialogue.line_number();
  run.failure = failure;
  run.stopped = stopped;
  if (!ok && !stopped) report(word, dialogue.line_number(), failure);
  // run.next stays 0 here, so a caller must test `halted` before using it.
  if (run.halted) return run;
  const size_t after = dialogue.position();
  // Also called after a failed command, whose changes are not described.
  std::vector<std::string> changed = take_changed();
  if (ok) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string made;
    // Failing to describe the results does not turn a finished command into a failed one.
    try {
      made = describe_changes(workspace, changed);
    } catch (const std::exception&) {
    }
    // Each described raster begins with a blank, giving "mos: a.vrn 100 x 200, 0.41 s"; with none,
    // the time follows the colon directly.
    streams.out << word << ":" << made << (made.empty() ? " " : ", ") << fixed(seconds, 1, 2)
                << " s" << std::endl;
    // After a success, the next nonblank line must be a command; anything else is an unused
    // answer. Reporting it sets `reported` but leaves `failure` empty. A failed command skips
    // this, since its remaining answers are expected to be unread.
    size_t stray = after;
    while (stray < lines.size() && blank_line(lines[stray])) ++stray;
    std::string w, r;
    if (stray < lines.size() && !parse_command_line(lines[stray], w, r))
      report(word, static_cast<int>(stray + 1),
             "line " + quote_line(lines[stray]) + " answers no prompt of the command");
  }
  run.next = next_command(lines, after);
  return run;
}

}  // namespace vorn::host
