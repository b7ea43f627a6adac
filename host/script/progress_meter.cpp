/*
 * Draws a command's percentage over itself on one line and wipes it at the end. Reports pass a
 * lock-free filter for repeats and the quiet time before they take the lock that guards the stream
 * and shown_.
 */
#include "host/script/progress_meter.hpp"

#include <unistd.h>

#include <ostream>

#include "common/format.hpp"

namespace vorn::host {

ProgressMeter::ProgressMeter(std::ostream& out, std::string command,
                             std::chrono::milliseconds quiet)
    : out_(out),
      command_(std::move(command)),
      start_(std::chrono::steady_clock::now()),
      quiet_(quiet) {}

ProgressMeter::~ProgressMeter() { finish(); }

Progress ProgressMeter::progress() {
  return Progress([this](double fraction) { report(fraction); });
}

void ProgressMeter::report(double fraction) {
  const int percent = static_cast<int>(fraction * 100);
  // Most reports repeat the percentage already shown: skip them unlocked.
  if (last_.exchange(percent) == percent) return;
  if (std::chrono::steady_clock::now() - start_ < quiet_) return;
  std::lock_guard<std::mutex> hold(lock_);
  // Threads can get the lock out of order; a late 41 after 42 is dropped, so the percentage does
  // not run backwards.
  if (percent <= shown_) return;
  shown_ = percent;
  out_ << "\r" << command_ << ": " << int_field(percent, 3) << "%" << std::flush;
}

void ProgressMeter::finish() {
  std::lock_guard<std::mutex> hold(lock_);
  if (shown_ < 0) return;
  // The 6 covers ": ", three digits and "%".
  out_ << "\r" << std::string(command_.size() + 6, ' ') << "\r" << std::flush;
  // Makes a further call, such as the destructor's, write nothing.
  shown_ = -1;
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace vorn::host
