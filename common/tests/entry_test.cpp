// How each way a run ends becomes console output and the exit code.
#include "common/entry.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "common/frame.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/errors.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

// What one run left behind. unread_input is the first input line the run did not take, which shows
// whether it waited for Enter.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
  std::string unread_input;
};

// Runs the pipeline through run_tool with err kept apart from the console, so that each stream can
// be checked alone. After the run, getline takes "typed" if no line was read and "left over" if
// one was.
Outcome run(const ToolProfile& tool, const std::function<void(RunState&)>& pipeline,
            const std::string& input = "typed\nleft over\n") {
  std::ostringstream out, err;
  std::istringstream in(input);
  Console console(out, in, false);
  RunState state(tool, console);
  Outcome r;
  r.code = run_tool(state, err, [&] { pipeline(state); });
  r.out = out.str();
  r.err = err.str();
  std::getline(in, r.unread_input);
  return r;
}

// fatal_message writes its text and throws; run_tool catches that, prompts and reads a line.
// Morvik alone writes a line end after the prompt.
TEST(RunTool, FatalStopWaitsForEnterAndEndsWithOne) {
  const struct {
    const ToolProfile& tool;
    const char* out;
  } cases[] = {
      {kelpan::profile, "\nmessage\n\nPress ENTER to continue..."},
      {tashen::profile, "\nmessage\n\nPress ENTER to continue..."},
      {morvik::profile, "\nmessage\n\nPress ENTER to continue...\n"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.tool, [](RunState& s) { fatal_message(s, "message"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.unread_input, "left over");  // exactly one line was read
  }
}

// With no input the wait meets the end of the stream at once and has to return, still with code 1.
TEST(RunTool, FatalStopAtEndOfInputStillEnds) {
  Outcome r = run(
      kelpan::profile, [](RunState&) { fatal_stop(); }, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "\nPress ENTER to continue...");
}

// The code carried by the exception becomes the exit code; 3 is tried beside 1 so that a fixed 1
// would fail.
TEST(RunTool, ImmediateExitEndsWithoutWaiting) {
  for (int code : {1, 3}) {
    Outcome r = run(tashen::profile, [code](RunState& s) {
      s.console.line("File not found PARK.DGT");
      throw ImmediateExit{code};
    });
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.out, "File not found PARK.DGT\n");
    EXPECT_EQ(r.unread_input, "typed");  // no Enter wait
  }
}

// The report goes to err, and the console keeps just what the pipeline wrote before the error,
// without even a line end added.
TEST(RunTool, RuntimeErrorIsReportedWithItsNumber) {
  const int codes[] = {kFileNotFound,   kAccessDenied, kDiskReadError,
                       kDiskWriteError, kRangeCheck,   kArithmeticOverflow};
  for (int code : codes) {
    Outcome r = run(morvik::profile, [code](RunState& s) {
      s.console.write("progress");
      throw RuntimeError(code, "disk write error in vorn.vrc");
    });
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.out, "progress");  // no clean-up, no Enter wait
    EXPECT_EQ(r.err, "Runtime error " + std::to_string(code) + ": disk write error in vorn.vrc\n");
    EXPECT_EQ(r.unread_input, "typed");
  }
}

// An ImmediateExit thrown without a code has to count as 1.
TEST(RunTool, ImmediateStopsEndWithOne) {
  Outcome r = run(kelpan::profile, [](RunState&) { throw ImmediateExit{}; });
  EXPECT_EQ(r.code, 1);
}

// A pipeline that simply returns gives 0, and run_tool adds nothing to either stream.
TEST(RunTool, NormalEndIsZero) {
  Outcome r = run(kelpan::profile, [](RunState& s) { s.console.line("done"); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vorn
