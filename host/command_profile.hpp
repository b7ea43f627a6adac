#pragma once
// Per-command costs for profiling a script: with VORN_ENGINE_PROFILE set,
// one stderr line after each command with its wall, user and system time
// and the pages the process touched for the first time (minor faults: fresh
// scratch pages, mapped input read in), e.g. (the times are the process's:
// commands running at once count each other's too; VORN_ENGINE_SEQUENTIAL
// keeps them apart)
//   profile: mos 0.412 s, user 0.390 s, system 1.101 s, 51234 pages
// A stretch of commands run at once adds a line of its own (when its last
// group started and ended, and when the others had ended), and so do the
// writing of the results and the memory trim after a stretch.
#include <chrono>
#include <ostream>
#include <string>

namespace vorn::host {

class CommandProfile {
 public:
  CommandProfile();
  bool enabled() const { return enabled_; }
  // Starts timing a command.
  void start();
  // Writes the line for the command started last.
  void report(std::ostream& err, const std::string& word) const;

 private:
  bool enabled_ = false;
  std::chrono::steady_clock::time_point wall_{};
  double user_ = 0;
  double system_ = 0;
  long faults_ = 0;
};

}  // namespace vorn::host
