#include "host/engine.hpp"

#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "common/format.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/commands/import_commands.hpp"
#include "host/script/progress_meter.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/memory_limit.hpp"
#include "host/store/temporaries.hpp"
#include "host/store/workspace.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"

namespace vorn::host {

namespace {

bool blank_line(const std::string& line) {
  return line.find_first_not_of(" \t\r\f\x1a") == std::string::npos;
}

// Index of the first "Command:" line at or after `from`.
size_t next_command(const std::vector<std::string>& lines, size_t from) {
  std::string word, rest;
  while (from < lines.size() && !parse_command_line(lines[from], word, rest)) ++from;
  return from;
}

std::string describe_changes(DiskWorkspace& workspace) {
  std::string text;
  for (const std::string& name : workspace.take_changed()) {
    if (!workspace.exists(name)) continue;
    const Raster& r = workspace.get(name);
    text += " " + name + " " + std::to_string(r.rows) + " x " + std::to_string(r.columns);
  }
  return text;
}

}  // namespace

void register_all_commands() {
  register_engine_commands();
  register_import_commands();
}

int run_script_text(const std::string& text, const std::string& host_dir, std::ostream& out,
                    std::ostream& err, bool terminal, const std::string& script_name) {
  std::vector<std::string> lines = split_script_lines(text);
  DiskWorkspace workspace;
  const size_t limit = engine_memory_limit();
  limit_engine_memory(limit);
  bool failed = false;
  bool ended = false;
  bool halted = false;
  auto report = [&](const std::string& word, int line, const std::string& reason) {
    err << (word.empty() ? std::string("script") : word) << ": " << reason << " (script line "
        << line << ")" << std::endl;
    failed = true;
  };
  size_t i = 0;
  while (i < lines.size() && !ended) {
    if (blank_line(lines[i])) {
      ++i;
      continue;
    }
    std::string word, rest;
    if (!parse_command_line(lines[i], word, rest)) {
      report("", static_cast<int>(i + 1),
             "line " + quote_line(lines[i]) + " answers no prompt of the command before it");
      i = next_command(lines, i + 1);
      continue;
    }
    if (word == "q" || word == "Q") {
      ended = true;
      break;
    }
    const CommandFn* fn = word.empty() ? nullptr : find_command(word);
    if (fn == nullptr) {
      report(word, static_cast<int>(i + 1),
             word.empty() ? "no command word after \"Command:\"" : "unknown command " + word);
      i = next_command(lines, i + 1);
      continue;
    }
    ScriptDialogue dialogue(lines, i);
    CommandContext ctx{dialogue, workspace, rest, host_dir, out};
    std::optional<ProgressMeter> meter;
    if (terminal) {
      meter.emplace(err, word);
      ctx.progress = meter->progress();
    }
    auto start = std::chrono::steady_clock::now();
    bool ok = false;
    std::string failure;
    try {
      (*fn)(ctx);
      ok = true;
    } catch (const CommandError& e) {
      failure = e.what();
    } catch (const RuntimeError& e) {
      failure = e.reason();
      halted = e.code() == kDiskWriteError;
    } catch (const std::bad_alloc&) {
      failure = "not enough memory";
      halted = true;
    } catch (const std::logic_error& e) {
      failure = std::string("internal error: ") + e.what();
      halted = true;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "internal error";
      halted = true;
    }
    if (meter) meter->finish();
    if (!ok) report(word, dialogue.line_number(), failure);
    if (halted) {
      // Nothing more can be made: no command runs and no result is written.
      err << "vorn.exe: " << script_name << " stopped at line " << dialogue.line_number() << ": "
          << failure << std::endl;
      return kEngineCannotGoOn;
    }
    size_t after = dialogue.position();
    if (ok) {
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::string made;
      try {
        made = describe_changes(workspace);
      } catch (const std::exception&) {
      }
      out << word << ":" << made << (made.empty() ? " " : ", ") << fixed(seconds, 1, 2) << " s"
          << std::endl;
      size_t stray = after;
      while (stray < lines.size() && blank_line(lines[stray])) ++stray;
      std::string w, r;
      if (stray < lines.size() && !parse_command_line(lines[stray], w, r))
        report(word, static_cast<int>(stray + 1),
               "line " + quote_line(lines[stray]) + " answers no prompt of the command");
    } else {
      workspace.take_changed();
    }
    workspace.trim(limit);
    i = next_command(lines, after);
  }
  if (!ended) report("", static_cast<int>(lines.size()), "the script ends without \"Command: q\"");
  try {
    workspace.flush();
  } catch (const std::exception& e) {
    const std::string reason =
        dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "not enough memory" : e.what();
    report("q", static_cast<int>(lines.size()), reason);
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
