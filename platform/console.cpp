/*
 * Passes text to a borrowed output stream and waits on a borrowed input stream, so both must
 * outlive the Console.
 */
#include "platform/console.hpp"

#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/errors.hpp"

namespace vorn {

Console::Console(std::ostream& out, std::istream& in, bool terminal)
    : out_(out), in_(in), terminal_(terminal) {}

void Console::write(std::string_view text) {
  out_ << text;
  if (!out_) throw RuntimeError(kDiskWriteError, "console write error");
}

void Console::line(std::string_view text) {
  out_ << text << '\n';
  if (!out_) throw RuntimeError(kDiskWriteError, "console write error");
}

void Console::clear_screen() {
  if (terminal_) out_ << "\x1b[2J\x1b[H";
}

void Console::wait_enter() {
  // Shows any pending prompt before the wait blocks.
  out_.flush();
  std::string ignored;
  std::getline(in_, ignored);
  // Without this, one end of input would leave the stream failed for its later readers.
  in_.clear();
}

void Console::flush() { out_.flush(); }

Console& process_console() {
  static Console console(std::cout, std::cin, isatty(STDOUT_FILENO) == 1);
  return console;
}

}  // namespace vorn
