#pragma once
// The moving percentage of a command on a terminal: nothing during the
// command's first second, then "<command>: NN%" rewritten in place on the
// stream as the percentage changes; finish() clears the line again. Safe to
// feed from several threads.
#include <atomic>
#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>

#include "host/script/progress.hpp"

namespace vorn::host {

class ProgressMeter {
 public:
  // `quiet`: how long the command runs before a percentage shows.
  ProgressMeter(std::ostream& out, std::string command,
                std::chrono::milliseconds quiet = std::chrono::seconds(1));
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // A Progress that reports to this meter; it must not outlive the meter.
  Progress progress();
  // Clears the percentage if one was shown.
  void finish();

 private:
  void report(double fraction);

  std::ostream& out_;
  std::string command_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::milliseconds quiet_;
  std::mutex lock_;
  int shown_ = -1;  // the percentage on the line, -1 when none
  std::atomic<int> last_{-1};
};

// True when the process's standard error is a terminal.
bool stderr_is_terminal();

}  // namespace vorn::host
