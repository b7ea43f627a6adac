// Console conventions: "\n" line ends, clear screen only on a terminal, the
// Enter wait that takes end of input as Enter, checked writes.
#include "platform/console.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/errors.hpp"

namespace vorn {
namespace {

TEST(Console, LinesEndInNewline) {
  std::ostringstream out;
  std::istringstream in;
  Console c(out, in, false);
  c.line();
  c.write("Press ENTER to continue...");
  c.line(" done");
  EXPECT_EQ(out.str(), "\nPress ENTER to continue... done\n");
}

TEST(Console, ClearScreenOnlyOnATerminal) {
  std::ostringstream plain, tty;
  std::istringstream in;
  Console not_terminal(plain, in, false);
  not_terminal.clear_screen();
  EXPECT_EQ(plain.str(), "");
  Console terminal(tty, in, true);
  terminal.clear_screen();
  // The sequence itself is left open; only that a terminal gets some output is checked, against
  // none for the plain stream.
  EXPECT_FALSE(tty.str().empty());
}

TEST(Console, WaitEnterReadsOneLine) {
  std::ostringstream out;
  std::istringstream in("ignored text\nnext\n");
  Console c(out, in, false);
  c.wait_enter();
  std::string rest;
  std::getline(in, rest);
  // wait_enter has to take the first line whole, newline included, and no more: a leftover of it
  // or a skipped second line would show up here.
  EXPECT_EQ(rest, "next");
}

TEST(Console, WaitEnterAtEndOfInputReturns) {
  std::ostringstream out;
  std::istringstream empty("");
  Console c(out, empty, false);
  c.wait_enter();
  c.wait_enter();  // again, still at the end
  std::istringstream unterminated("no newline");
  Console d(out, unterminated, false);
  // Here the stream ends after some text instead of at once; the wait must return although no
  // newline comes.
  d.wait_enter();
  EXPECT_EQ(out.str(), "");
}

TEST(Console, FailedWriteIsDiskWriteError) {
  std::ostringstream out;
  // The bad bit stays set, so both passes of the loop write to a stream that already fails, and
  // each call has to report it by throwing.
  out.setstate(std::ios::badbit);
  std::istringstream in;
  Console c(out, in, false);
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0)
        c.write("x");
      else
        c.line("x");
      ADD_FAILURE() << "no error from " << (which == 0 ? "write" : "line");
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), kDiskWriteError);
    }
  }
}

}  // namespace
}  // namespace vorn
