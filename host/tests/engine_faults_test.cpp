// The engine on a machine that runs out of room: scratch rasters, results and
// exports past the file-size limit (RLIMIT_FSIZE). vorn.exe runs as a process
// with the limit and SIGXFSZ at its default action; it must end with status
// 2, not by a signal, with a last line naming the script and the cause, leave
// the previous result byte for byte and no temporary file. Also: a scratch
// file that could not get its room never comes back from the pool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/script/command.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/temporaries.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/engine_process.hpp"
#include "platform/process.hpp"
#include "testsupport/previous_result.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::EngineEnd;
using test::last_line;

// Runs the built vorn.exe on `script` in `dir` (a directory of its own: the
// engine's stderr goes beside it), its files limited to `limit_bytes`, with
// `env` added to the environment.
EngineEnd run_limited(const std::string& dir, const std::string& script, rlim_t limit_bytes,
                      const std::map<std::string, std::string>& env) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) env_text.push_back(entry);
  }
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = test::start_engine(
      dir, script,
      [limit_bytes] {
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit {
          limit_bytes, limit_bytes
        };
        setrlimit(RLIMIT_FSIZE, &limit);
      },
      envp.data());
  EngineEnd end;
  test::wait_engine(pid, dir, end);
  return end;
}

// Marks a run that could not be made here.
constexpr int kSkipped = -2;

// Runs vorn.exe on `script` with the contents of `dir` copied onto a tmpfs of
// `size` (in a user and mount namespace of its own), and copies what the run
// leaves back into `dir`, which is emptied first.
EngineEnd run_on_small_file_system(const std::string& dir, const std::string& script,
                                   const std::string& size,
                                   const std::map<std::string, std::string>& env) {
  EngineEnd end;
  if (!vorn::test::file_exists("/usr/bin/unshare")) {
    end.status = kSkipped;
    end.err = "no unshare";
    return end;
  }
  const std::string mount = dir + "/../fs", copy = dir + "/../in";
  vorn::test::make_dirs(mount);
  std::filesystem::rename(dir, copy);
  vorn::test::make_dirs(dir);
  // Status 90: no mount; 128 + N: the engine died by signal N.
  const std::string shell =
      "mount -t tmpfs -o size=$4 tmpfs \"$1\" || exit 90\n"
      "cp -a \"$2\"/. \"$1\"/ || exit 91\n"
      "cd \"$1\" && \"$5\" \"$6\" 2>\"$3\"/../engine.err; rc=$?\n"
      "cp -a \"$1\"/. \"$3\"/\nexit $rc\n";
  vorn::test::ProcessResult r =
      vorn::test::run_process({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", shell, "sh", mount, copy,
                               dir, size, vorn::test::built_program("vorn7/vorn.exe"), script},
                              dir, env);
  end.err = vorn::test::read_file(test::engine_err_path(dir));
  if (r.exit_code == 90 || r.exit_code == 91 || r.exit_code < 0 || !r.err.empty()) {
    end.status = kSkipped;
    end.err = "no small file system here: " + r.err;
    return end;
  }
  end.signalled = r.exit_code > 128;
  end.status = end.signalled ? -1 : r.exit_code;
  return end;
}

// A 400 x 500 raster (200 kB) of varied cells.
Raster big_raster() {
  Raster r = make_raster(400, 500, 500000.5, 4900000.5, 1, 1);
  for (int32_t i = 0; i < r.rows; ++i)
    for (int32_t j = 0; j < r.columns; ++j) r.at(i, j) = static_cast<uint8_t>((i * 7 + j) % 200);
  return r;
}

std::vector<std::string> window_to(const std::string& to) {
  return {"Command: wind",
          "Window VORN or DGT file: E",
          "Old file: BIG",
          "Use Row/column or X/Y coordinates: X",
          "Top Y coordinate: 4900000",
          "Bottom Y coordinate: 4899700",
          "Left X coordinate: 500000",
          "Right X coordinate: 500490",
          "New file: " + to,
          "Description: window"};
}

// A grey colour table in the directory `dir` (an absolute path, so the
// engine's own colour directory plays no part).
std::string grey_table(const std::string& dir) {
  std::string text;
  for (int v = 0; v < 256; ++v) {
    const std::string i = std::to_string(v * 1000 / 255);
    text += std::to_string(v) + " " + i + " " + i + " " + i + "\r\n";
  }
  vorn::test::write_file(dir + "/grey.clr", text);
  return dir + "/grey.clr";
}

std::vector<std::string> export_to(char type, const std::string& to, const std::string& table) {
  return {"Command: exp",
          "VORN7 file type: 1",
          std::string("Export file type: ") + (type == 'T' ? "6" : "2"),
          "VORN file: BIG",
          std::string(type == 'T' ? "New TIFF file: " : "New Erdas file: ") + to,
          "Color file: " + table};
}

std::vector<std::string> ended(std::vector<std::string> lines) {
  lines.push_back("Command: q");
  return lines;
}

struct FaultCase {
  const char* what;
  std::vector<std::string> script;
  std::map<std::string, std::string> env;
  const char* cause;  // in the last line
};

// Each case: the engine ends with status 2, not by a signal, its last line
// names the script and the cause, and the previous result and no temporary
// are left. `run` runs the engine on s.vrc in the directory it is given.
std::vector<FaultCase> fault_cases(const std::string& table) {
  return {
      {"a scratch raster without its room",
       ended(window_to("OUT")),
       {{"VORN_ENGINE_MAP_BYTES", "1"}},
       "no disk room for a raster of "},
      {"a result written at the end",
       ended(window_to("OUT")),
       {{"VORN_ENGINE_MAP_BYTES", "100000000"}},
       "the results could not be written: raster OUT"},
      {"a GeoTIFF export", ended(export_to('T', "OUT.TIF", table)), {}, "OUT.TIF"},
      {"an Erdas export", ended(export_to('G', "OUT.GIS", table)), {}, "OUT.GIS"},
  };
}

// The exports run both ways (cells copied into the file, and handed to
// GDAL, VORN_ENGINE_EXPORT_THROUGH_GDAL): a copy that cannot be made ends
// as GDAL's own write does, with the same last line.
void expect_faults_end_cleanly(
    const std::function<EngineEnd(const std::string& dir, const FaultCase& c)>& run) {
  for (size_t n = 0; n < 4; ++n) {
    std::string last_through_gdal;
    for (const char* through_gdal : {"1", "0"}) {
      vorn::test::TempDir root;
      FaultCase c = fault_cases(grey_table(root.path()))[n];
      const bool export_case = n >= 2;
      if (!export_case && std::string(through_gdal) == "1") continue;
      SCOPED_TRACE(std::string(c.what) +
                   (export_case ? ", through GDAL " + std::string(through_gdal) : ""));
      c.env["VORN_ENGINE_EXPORT_THROUGH_GDAL"] = through_gdal;
      const std::string dir = root / "work";
      vorn::test::make_dirs(dir);
      write_vorn(dir + "/BIG.VRN", big_raster());
      const auto previous = vorn::test::put_previous_result(dir, "OUT");
      vorn::test::write_file(dir + "/s.vrc", vorn::test::crlf(c.script));
      EngineEnd end = run(dir, c);
      if (end.status == kSkipped) GTEST_SKIP() << end.err;
      EXPECT_FALSE(end.signalled);
      EXPECT_EQ(end.status, 2) << end.err;
      const std::string last = last_line(end.err);
      EXPECT_EQ(last.rfind("vorn.exe: s.vrc", 0), 0u) << last;
      EXPECT_NE(last.find(c.cause), std::string::npos) << last;
      if (export_case && std::string(through_gdal) == "1") {
        last_through_gdal = last;
      } else if (export_case) {
        EXPECT_EQ(last, last_through_gdal);
      }
      vorn::test::expect_previous_result(dir, previous);
      for (const std::string& name : vorn::test::list_dir(dir))
        EXPECT_EQ(name.find("$$$"), std::string::npos) << name;
    }
  }
}

TEST(EngineFaults, FileSizeLimitEndsWithStatusTwoAndKeepsThePreviousResult) {
  expect_faults_end_cleanly([](const std::string& dir, const FaultCase& c) {
    return run_limited(dir, "s.vrc", 64 * 1024, c.env);
  });
}

// The same on a file system that is full: a 256 kB tmpfs mounted in a user
// namespace of its own (the test is skipped where that is not allowed).
TEST(EngineFaults, FullFileSystemEndsWithStatusTwoAndKeepsThePreviousResult) {
  expect_faults_end_cleanly([](const std::string& dir, const FaultCase& c) {
    return run_on_small_file_system(dir, "s.vrc", "256k", c.env);
  });
}

// With room enough, each of the scripts above completes and replaces the
// result.
TEST(EngineFaults, WithinTheLimitTheSameScriptsComplete) {
  for (size_t n = 0; n < 4; ++n) {
    vorn::test::TempDir root;
    const FaultCase c = fault_cases(grey_table(root.path()))[n];
    SCOPED_TRACE(c.what);
    const std::string dir = root / "work";
    vorn::test::make_dirs(dir);
    write_vorn(dir + "/BIG.VRN", big_raster());
    const auto previous = vorn::test::put_previous_result(dir, "OUT");
    vorn::test::write_file(dir + "/s.vrc", vorn::test::crlf(c.script));
    EngineEnd end = run_limited(dir, "s.vrc", 4 * 1024 * 1024, c.env);
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(end.status, 0) << end.err;
    size_t replaced = 0;
    for (const auto& [name, bytes] : previous)
      if (vorn::test::read_file(dir + "/" + name) != bytes) ++replaced;
    EXPECT_EQ(replaced, n < 2 ? 1u : 2u);  // the raster, or the export and its side file
  }
}

// Independent windows run at once; the first that finds no room stops the
// script with the same lines and status as when they run one after another.
TEST(EngineFaults, NoRoomAmongIndependentCommandsStopsAsOneAfterAnother) {
  std::vector<std::string> script = window_to("OUT1");
  for (const char* to : {"OUT2", "OUT3"})
    for (const std::string& line : window_to(to)) script.push_back(line);
  std::vector<EngineEnd> ends;
  for (const char* sequential : {"1", "0"}) {
    vorn::test::TempDir root;
    const std::string dir = root / "work";
    vorn::test::make_dirs(dir);
    write_vorn(dir + "/BIG.VRN", big_raster());
    vorn::test::write_file(dir + "/s.vrc", vorn::test::crlf(ended(script)));
    ends.push_back(
        run_limited(dir, "s.vrc", rlim_t{64} * 1024,
                    {{"VORN_ENGINE_MAP_BYTES", "1"}, {"VORN_ENGINE_SEQUENTIAL", sequential}}));
    EXPECT_EQ(vorn::test::list_dir(dir), (std::vector<std::string>{"BIG.VRN", "s.vrc"}));
  }
  EXPECT_EQ(ends[0].status, 2) << ends[0].err;
  EXPECT_EQ(ends[1].status, ends[0].status);
  EXPECT_FALSE(ends[1].signalled);
  EXPECT_EQ(ends[1].err, ends[0].err);
  EXPECT_EQ(last_line(ends[0].err).rfind("vorn.exe: s.vrc stopped at line 10: no disk room", 0), 0u)
      << ends[0].err;
}

TEST(EngineFaults, StaleTemporariesOfAKilledRunGoAtStart) {
  vorn::test::TempDir root;
  const std::string dir = root / "work";
  for (const char* name : {"OUT.TIF.$$$", "t$1.vrn.$$$", "OUT.GIS.$$$.aux.xml", "tmp$dgt.dgt.$$$"})
    vorn::test::write_file(dir + "/" + name, "stale");
  // Names a DOS program may use: not the engine's.
  for (const char* name : {"NOTE.$$$", "$$$", "KEEP.TIF"})
    vorn::test::write_file(dir + "/" + name, "mine");
  vorn::test::write_file(dir + "/s.vrc", "Command: q\r\n");
  EngineEnd end = run_limited(dir, "s.vrc", RLIM_INFINITY, {});
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_EQ(vorn::test::list_dir(dir),
            (std::vector<std::string>{"$$$", "KEEP.TIF", "NOTE.$$$", "s.vrc"}));
}

// Before, a scratch file whose room could not be reserved went to the pool
// unmapped and came back as a raster with no cells (a null base).
TEST(EngineFaults, AScratchFileWithoutItsRoomNeverReturns) {
  vorn::test::TempDir dir;
  vorn::prepare_process();
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit limited = old;
  limited.rlim_cur = 6u << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  auto too_big = MappedFile::scratch(dir.path(), 8u << 20);
  const int err = errno;
  auto fits = MappedFile::scratch_for_overwrite(dir.path(), 5u << 20);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(too_big);
  EXPECT_EQ(err, EFBIG);
  ASSERT_TRUE(fits);
  ASSERT_NE(fits->data(), nullptr);
  EXPECT_EQ(fits->size(), size_t{5} << 20);
  fits->data()[fits->size() - 1] = 7;
}

}  // namespace
}  // namespace vorn::host

namespace vorn::host {
namespace {

struct EndCase {
  const char* word;
  std::function<void()> fault;
  int status;
  const char* cause;
};

// How a command's failure ends the run: a command's own failure lets the
// script go on (status 1, the later results written); no disk room, no
// memory or an internal error stop it (status 2, nothing written, the last
// line names the script, the line and the cause).
TEST(EngineFaults, WhichFailuresStopTheScript) {
  const std::vector<EndCase> cases = {
      {"failstest", [] { throw CommandError("raster X not found"); }, 1, ""},
      {"noroomtest", [] { throw RuntimeError(kDiskWriteError, "disk write error in A.VRN"); }, 2,
       "disk write error in A.VRN"},
      {"nomemorytest", [] { throw std::bad_alloc(); }, 2, "not enough memory"},
      {"bugtest", [] { throw std::out_of_range("index 7"); }, 2, "internal error: index 7"},
      {"deniedtest", [] { throw RuntimeError(kAccessDenied, "cannot open B.VRN"); }, 1, ""},
  };
  register_all_commands();
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.word);
    register_command(c.word, [fault = c.fault](CommandContext&) { fault(); });
    vorn::test::TempDir dir;
    vorn::test::ScopedCwd cwd(dir.path());
    write_vorn("BIG.VRN", big_raster());
    std::vector<std::string> script = {std::string("Command: ") + c.word};
    for (const std::string& line : window_to("OUT")) script.push_back(line);
    script.push_back("Command: q");
    std::ostringstream out, err;
    EXPECT_EQ(run_script_text(vorn::test::crlf(script), dir.path() + "/", out, err, false, "s.vrc"),
              c.status);
    EXPECT_EQ(vorn::test::file_exists(dir / "OUT.vrn"), c.status == 1) << err.str();
    if (c.status == 2) {
      EXPECT_EQ(last_line(err.str()), std::string("vorn.exe: s.vrc stopped at line 1: ") + c.cause);
    }
  }
}

}  // namespace
}  // namespace vorn::host
