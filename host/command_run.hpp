#pragma once
// One command of a script, run on a workspace: its failure report, its line
// saying what it made and its notices go to the given streams.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/script/command.hpp"

namespace vorn::host {

struct CommandStreams {
  std::ostream& out;
  std::ostream& err;
  std::ostream* notes = nullptr;  // null: the standard error stream
  bool terminal = false;          // show a percentage on `err` while it runs
};

struct CommandRun {
  bool reported = false;  // a failure line went to `err`
  // The engine cannot go on: the caller stops the script with `failure`.
  bool halted = false;
  bool stopped = false;  // halted by a stop asked for by a signal
  std::string failure;
  int line = 0;     // the line the failure names
  size_t next = 0;  // index of the next "Command:" line
};

// Writes "<word>: <reason> (script line N)".
void report_failure(std::ostream& err, const std::string& word, int line,
                    const std::string& reason);

// Runs the command whose "Command:" line is lines[at]; `take_changed` gives
// the names the command put or changed.
CommandRun run_command(const std::vector<std::string>& lines, size_t at, Workspace& workspace,
                       const std::function<std::vector<std::string>()>& take_changed,
                       const std::string& host_dir, const CommandStreams& streams);

// Index of the first "Command:" line at or after `from`.
size_t next_command(const std::vector<std::string>& lines, size_t from);

bool blank_line(const std::string& line);

}  // namespace vorn::host
