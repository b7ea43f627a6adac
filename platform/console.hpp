#pragma once
// The text console: "\n" line ends, clear screen only on a terminal, and the
// Enter wait that takes end of input as Enter.
#include <iosfwd>
#include <string_view>

namespace vorn {

class Console {
 public:
  Console(std::ostream& out, std::istream& in, bool terminal);

  void write(std::string_view text);
  void line(std::string_view text = {});
  void clear_screen();
  // Reads one line, ignoring it; end of input counts as Enter.
  void wait_enter();
  void flush();
  std::ostream& out() { return out_; }

 private:
  std::ostream& out_;
  std::istream& in_;
  bool terminal_;
};

// The process's own console: std::cout, std::cin, a terminal when stdout is one.
Console& process_console();

}  // namespace vorn
