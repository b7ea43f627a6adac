// The engine asked to stop by SIGTERM, SIGINT or SIGHUP: it ends with status
// 2, not by the signal, its last line names the script, the line and the
// signal, and it leaves the previous result byte for byte and none of its
// temporaries. Also: a stop asked for in-process ends the run loop, a
// parallel operation and the final write the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/engine.hpp"
#include "host/script/stop_request.hpp"
#include "host/store/parallel.hpp"
#include "host/store/vorn_file.hpp"
#include "testsupport/previous_result.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

struct EngineEnd {
  bool signalled = false;
  int status = -1;
  std::string err;
  double seconds_after_signal = 0;
};

std::string last_line(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// Whether process `pid` has a handler for `sig` (its SigCgt mask).
bool catches(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return ((mask >> (sig - 1)) & 1u) != 0;
  }
  return false;
}

// Runs the built vorn.exe on `script` in `dir` (its stderr beside it) and
// sends it `signal` after `delay` (and again after `again`, unless zero).
EngineEnd run_and_signal(const std::string& dir, const std::string& script, int sig,
                         std::chrono::milliseconds delay,
                         std::chrono::milliseconds again = std::chrono::milliseconds(0)) {
  const std::string program = vorn::test::built_program("vorn7/vorn.exe");
  const std::string err_path = dir + "/../engine.err";
  std::string arg = script;
  char* argv[] = {const_cast<char*>(program.c_str()), arg.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);  // as a fresh process has them
    int out = open("/dev/null", O_WRONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv);
    _exit(127);
  }
  EngineEnd end;
  if (pid < 0) return end;
  // The delay counts from when the engine catches the signal: before its
  // handlers are in, a new process dies by it as any does.
  const auto started = std::chrono::steady_clock::now();
  while (!catches(pid, sig) &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(delay);
  kill(pid, sig);
  const auto sent = std::chrono::steady_clock::now();
  if (again.count() > 0) {
    std::this_thread::sleep_for(again);
    kill(pid, sig);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return end;
  end.seconds_after_signal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  end.signalled = WIFSIGNALED(status);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.err = vorn::test::read_file(err_path);
  return end;
}

// A 1200 x 1200 raster of varied cells.
Raster source_raster() {
  Raster r = make_raster(1200, 1200, 500000.5, 4900000.5, 1, 1);
  for (int32_t i = 0; i < r.rows; ++i)
    for (int32_t j = 0; j < r.columns; ++j) r.at(i, j) = static_cast<uint8_t>((i * 7 + j) % 200);
  return r;
}

std::vector<std::string> rescale(const std::string& from, const std::string& to,
                                 const char* factor) {
  return {"Command: resc",
          "Old file: " + from,
          "Enter resampling option, Nearest neighbor or Bilinear: B",
          std::string("Row(y) scale factor: ") + factor,
          std::string("Column(x) scale factor: ") + factor,
          "New file: " + to,
          "Description: r"};
}

std::vector<std::string> stretch_to(const std::string& from, const std::string& to) {
  return {"Command: stretch",    "File to contrast stretch: " + from,
          "New file: " + to,     "Description: s",
          "New black level: 10", "New white level: 240"};
}

// A grey colour table in `dir` (an absolute path, so the engine's own
// colour directory plays no part).
std::string grey_table(const std::string& dir) {
  std::string text;
  for (int v = 0; v < 256; ++v) {
    const std::string i = std::to_string(v * 1000 / 255);
    text += std::to_string(v);
    for (int k = 0; k < 3; ++k) text.append(" ").append(i);
    text += "\r\n";
  }
  vorn::test::write_file(dir + "/grey.clr", text);
  return dir + "/grey.clr";
}

std::vector<std::string> export_tiff(const std::string& from, const std::string& to,
                                     const std::string& table) {
  return {"Command: exp",       "VORN7 file type: 1",   "Export file type: 6",
          "VORN file: " + from, "New TIFF file: " + to, "Color file: " + table};
}

// Seconds of work: rescales up and down, stretches and an export of each
// step, the result OUT last.
std::vector<std::string> long_script(const std::string& table) {
  std::vector<std::string> lines;
  auto add = [&](const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  std::string at = "SRC";
  for (int step = 1; step <= 16; ++step) {
    const std::string up = "U" + std::to_string(step), down = "D" + std::to_string(step);
    const std::string even = "S" + std::to_string(step);
    add(rescale(at, up, "3"));
    add(stretch_to(up, even));
    add(export_tiff(even, even + ".TIF", table));
    add(rescale(even, down, "0.3333333333"));
    at = down;
  }
  add(stretch_to(at, "OUT"));
  add(export_tiff("OUT", "OUT.TIF", table));
  lines.push_back("Command: q");
  return lines;
}

// Files of the directory left by the run that are not the given ones.
void expect_no_temporaries(const std::string& dir) {
  for (const std::string& name : vorn::test::list_dir(dir))
    EXPECT_EQ(name.find("$$$"), std::string::npos) << name;
}

}  // namespace

TEST(EngineSignals, EachStopSignalEndsTheRunWithStatusTwoAndKeepsThePreviousResult) {
  const std::vector<std::pair<int, const char*>> signals = {
      {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  const std::vector<int> delays_ms = {30, 250, 900};
  for (const auto& [signal, name] : signals) {
    for (int delay : delays_ms) {
      SCOPED_TRACE(std::string(name) + " after " + std::to_string(delay) + " ms");
      vorn::test::TempDir root;
      const std::string dir = root / "work";
      vorn::test::make_dirs(dir);
      write_vorn(dir + "/SRC.VRN", source_raster());
      const auto previous = vorn::test::put_previous_result(dir, "OUT");
      vorn::test::write_file(dir + "/s.vrc",
                             vorn::test::crlf(long_script(grey_table(root.path()))));
      EngineEnd end = run_and_signal(dir, "s.vrc", signal, std::chrono::milliseconds(delay));
      EXPECT_FALSE(end.signalled);
      EXPECT_EQ(end.status, 2) << end.err;
      const std::string last = last_line(end.err);
      EXPECT_EQ(last.rfind("vorn.exe: s.vrc stopped at line ", 0), 0u) << last;
      EXPECT_NE(last.find(std::string(": interrupted (") + name + ")"), std::string::npos) << last;
      vorn::test::expect_previous_result(dir, previous);
      expect_no_temporaries(dir);
    }
  }
}

// Two signals: the second ends the run at once, whatever it is doing, with
// the same status and line.
TEST(EngineSignals, ASecondSignalEndsTheRunAtOnce) {
  vorn::test::TempDir root;
  const std::string dir = root / "work";
  vorn::test::make_dirs(dir);
  write_vorn(dir + "/SRC.VRN", source_raster());
  const auto previous = vorn::test::put_previous_result(dir, "OUT");
  vorn::test::write_file(dir + "/s.vrc", vorn::test::crlf(long_script(grey_table(root.path()))));
  EngineEnd end = run_and_signal(dir, "s.vrc", SIGTERM, std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(1));
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.status, 2) << end.err;
  EXPECT_NE(last_line(end.err).find(": interrupted (SIGTERM)"), std::string::npos) << end.err;
  // Whichever way it ended, the result under its name is the previous one.
  for (const auto& [file, bytes] : previous)
    EXPECT_EQ(vorn::test::read_file((std::filesystem::path(dir) / file).string()), bytes) << file;
}

// The same long script, not interrupted, completes: the cases above stop
// work that was going on.
TEST(EngineSignals, TheLongScriptCompletesWhenLeftAlone) {
  vorn::test::TempDir root;
  const std::string dir = root / "work";
  vorn::test::make_dirs(dir);
  write_vorn(dir + "/SRC.VRN", source_raster());
  vorn::test::write_file(dir + "/s.vrc", vorn::test::crlf(long_script(grey_table(root.path()))));
  vorn::test::ProcessResult r =
      vorn::test::run_process({vorn::test::built_program("vorn7/vorn.exe"), "s.vrc"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(vorn::test::file_exists(dir + "/OUT.VRN") ||
              vorn::test::file_exists(dir + "/OUT.vrn"));
}

struct InProcessStop {
  const char* what;
  int signal;
  const char* last;
};

// A stop asked for before the script runs, in-process: no command runs, no
// result is written, the last line names the first line.
TEST(EngineSignals, AStopAskedForEndsTheRunLoopBeforeTheNextCommand) {
  const std::vector<InProcessStop> cases = {
      {"SIGTERM", SIGTERM, "vorn.exe: s.vrc stopped at line 1: interrupted (SIGTERM)"},
      {"SIGINT", SIGINT, "vorn.exe: s.vrc stopped at line 1: interrupted (SIGINT)"},
      {"SIGHUP", SIGHUP, "vorn.exe: s.vrc stopped at line 1: interrupted (SIGHUP)"},
  };
  register_all_commands();
  for (const InProcessStop& c : cases) {
    SCOPED_TRACE(c.what);
    vorn::test::TempDir dir;
    vorn::test::ScopedCwd cwd(dir.path());
    write_vorn("SRC.VRN", make_raster(20, 20, 500000.5, 4900000.5, 1, 1));
    std::vector<std::string> script = stretch_to("SRC", "OUT");
    script.push_back("Command: q");
    std::ostringstream out, err;
    request_stop_for_test(c.signal);
    const int status =
        run_script_text(vorn::test::crlf(script), dir.path() + "/", out, err, false, "s.vrc");
    reset_stop_request();
    EXPECT_EQ(status, kEngineCannotGoOn);
    EXPECT_EQ(last_line(err.str()), c.last);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(vorn::test::file_exists(dir / "OUT.vrn"));
  }
}

// A long operation polls between bands of rows, on every thread, and ends by
// StopRequested; for_each_index polls before each index.
TEST(EngineSignals, ParallelOperationsEndWhenAStopIsAskedFor) {
  std::atomic<int> bands{0};
  request_stop_for_test(SIGTERM);
  EXPECT_THROW(for_row_blocks(
                   4000, 4000, [&](int32_t, int32_t) { ++bands; }, Progress()),
               StopRequested);
  std::atomic<int> calls{0};
  EXPECT_THROW(for_each_index(100, [&](size_t) { ++calls; }), StopRequested);
  reset_stop_request();
  EXPECT_EQ(bands.load(), 0);
  EXPECT_EQ(calls.load(), 0);
  // Without a stop the same calls run to the end.
  for_row_blocks(4000, 4000, [&](int32_t first, int32_t end) { bands += end - first; });
  for_each_index(100, [&](size_t) { ++calls; });
  EXPECT_EQ(bands.load(), 4000);
  EXPECT_EQ(calls.load(), 100);
}

struct FallbackCase {
  const char* what;
  bool hup_ignored_at_start;
  std::vector<int> signals;  // raised in the child, which then never polls
  int status;
  const char* err;
};

// When nothing polls (a command stuck in a write), the handler ends the
// process itself: after the grace period for one signal, at once for a
// second; either way with status 2 and the last line. A signal ignored when
// the process started stays ignored.
TEST(EngineSignals, WithoutAPollTheHandlerEndsTheProcessItself) {
  const std::vector<FallbackCase> cases = {
      {"one SIGTERM, the grace period over",
       false,
       {SIGTERM},
       2,
       "vorn.exe: s.vrc stopped at line 12: interrupted (SIGTERM)\n"},
      {"SIGINT, then SIGHUP",
       false,
       {SIGINT, SIGHUP},
       2,
       "vorn.exe: s.vrc stopped at line 12: interrupted (SIGINT)\n"},
      {"SIGHUP ignored at the start", true, {SIGHUP}, 0, ""},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.what);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const std::string script = "s.vrc";  // made here: the child allocates nothing
    pid_t pid = fork();
    if (pid == 0) {
      dup2(pipe_ends[1], STDERR_FILENO);
      close(pipe_ends[0]);
      for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
      if (c.hup_ignored_at_start) ::signal(SIGHUP, SIG_IGN);
      install_stop_handlers(script);
      note_script_line(12);
      for (int s : c.signals) raise(s);
      // A stop asked for: longer than the grace period, which only the
      // handler cuts short.
      for (int n = 0; n < 60 && stop_signal() != 0; ++n) usleep(50000);
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    close(pipe_ends[1]);
    std::string err;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
      err.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace vorn::host
