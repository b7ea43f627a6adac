#include "host/engine.hpp"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <ostream>

#include "host/command_profile.hpp"
#include "host/command_run.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/commands/gdal_module.hpp"
#include "host/commands/import_commands.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/script/stop_request.hpp"
#include "host/script_plan.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/memory_limit.hpp"
#include "host/store/temporaries.hpp"
#include "host/store/workspace.hpp"
#include "host/stretch_run.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"

namespace vorn::host {

namespace {

// Commands one at a time, when VORN_ENGINE_SEQUENTIAL is set (and not "0").
bool sequential_from_environment() {
  const std::string text = environment_value("VORN_ENGINE_SEQUENTIAL");
  return !text.empty() && text != "0";
}

// The last line of a run that cannot go on.
int stop_script(std::ostream& err, const std::string& script_name, int line,
                const std::string& cause) {
  // After a signal the handler's fallback may write it instead: only one does.
  if (stop_signal() == 0 || claim_last_line())
    err << "vorn.exe: " << script_name << " stopped at line " << line << ": " << cause << std::endl;
  return kEngineCannotGoOn;
}

// Holds the workspace to its memory limit, unless a stop has come: trimming
// writes changed rasters out, which a stopped run must not do. A stop seen
// while it writes is left for the run loop, which looks next.
void trim_unless_stopped(DiskWorkspace& workspace, size_t limit) {
  if (stop_signal() != 0) return;
  try {
    workspace.trim(limit);
  } catch (const StopRequested&) {
  }
}

}  // namespace

void register_all_commands() {
  register_engine_commands();
  register_import_commands();
}

int run_script_text(const std::string& text, const std::string& host_dir, std::ostream& out,
                    std::ostream& err, bool terminal, const std::string& script_name,
                    Execution execution) {
  std::vector<std::string> lines = split_script_lines(text);
  DiskWorkspace workspace;
  const size_t limit = engine_memory_limit();
  limit_engine_memory(limit);
  // The modules load while the commands before their first use run.
  const GdalModuleLoad module_load(lines);
  const bool sequential = execution == Execution::sequential ||
                          (execution == Execution::as_configured && sequential_from_environment());
  std::vector<Stretch> stretches;
  if (!sequential) stretches = plan_script(lines);
  auto stretch = stretches.begin();
  size_t one_at_a_time_until = 0;  // a stretch that failed runs again alone
  bool failed = false;
  bool ended = false;
  size_t i = 0;
  while (i < lines.size() && !ended) {
    note_script_line(static_cast<int>(i + 1));
    if (const int signal = stop_signal(); signal != 0)
      return stop_script(err, script_name, static_cast<int>(i + 1), stop_cause(signal));
    if (blank_line(lines[i])) {
      ++i;
      continue;
    }
    std::string word, rest;
    if (!parse_command_line(lines[i], word, rest)) {
      report_failure(
          err, "", static_cast<int>(i + 1),
          "line " + quote_line(lines[i]) + " answers no prompt of the command before it");
      failed = true;
      i = next_command(lines, i + 1);
      continue;
    }
    if (word == "q" || word == "Q") {
      ended = true;
      break;
    }
    while (stretch != stretches.end() && stretch->first_line() < i) ++stretch;
    if (stretch != stretches.end() && stretch->first_line() == i && i >= one_at_a_time_until) {
      if (const StretchEnd end = run_stretch(*stretch, lines, workspace, host_dir, out, err);
          end.kept) {
        if (end.failed) failed = true;
        CommandProfile profile;
        profile.start();
        trim_unless_stopped(workspace, limit);
        profile.report(err, "(holding to the memory limit)");
        i = stretch->end_line();
        continue;
      }
      // A stop ends it as it would end the commands one at a time.
      if (const int signal = stop_signal(); signal != 0)
        return stop_script(err, script_name, static_cast<int>(i + 1), stop_cause(signal));
      one_at_a_time_until = stretch->end_line();
    }
    CommandRun run = run_command(
        lines, i, workspace, [&] { return workspace.take_changed(); }, host_dir,
        CommandStreams{out, err, nullptr, terminal});
    if (run.reported) failed = true;
    // Nothing more can be made: no command runs and no result is written.
    if (run.halted) return stop_script(err, script_name, run.line, run.failure);
    trim_unless_stopped(workspace, limit);
    i = run.next;
  }
  if (!ended) {
    report_failure(err, "", static_cast<int>(lines.size()),
                   "the script ends without \"Command: q\"");
    failed = true;
  }
  try {
    CommandProfile profile;
    profile.start();
    workspace.flush();
    profile.report(err, "(writing the results)");
  } catch (const StopRequested& stop) {
    // The results written so far are whole; the rest are not written.
    return stop_script(err, script_name, static_cast<int>(lines.size()), stop_cause(stop.signal));
  } catch (const std::exception& e) {
    const std::string reason =
        dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "not enough memory" : e.what();
    report_failure(err, "q", static_cast<int>(lines.size()), reason);
    err << "vorn.exe: " << script_name << ": the results could not be written: " << reason
        << std::endl;
    return kEngineCannotGoOn;
  }
  return failed ? kEngineCommandFailed : kEngineCompleted;
}

int run_engine(const std::vector<std::string>& args, const std::string& host_dir, std::ostream& out,
               std::ostream& err, bool terminal) {
  if (args.size() != 1) {
    err << "vorn.exe: usage: vorn.exe <script file>" << std::endl;
    return kEngineCannotGoOn;
  }
  remove_stale_temporaries(".");
  std::string text;
  try {
    if (!file_readable(args[0])) {
      err << "vorn.exe: script " << args[0] << " not found" << std::endl;
      return kEngineCannotGoOn;
    }
    text = read_whole_file(args[0]);
  } catch (const RuntimeError& e) {
    err << "vorn.exe: script " << args[0] << " could not be read: " << e.reason() << std::endl;
    return kEngineCannotGoOn;
  }
  register_all_commands();
  return run_script_text(text, host_dir, out, err, terminal, args[0]);
}

std::string own_directory() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace vorn::host
