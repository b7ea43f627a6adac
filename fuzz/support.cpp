/*
 * Gives fuzz targets a private directory to run in, and turns raw input bytes into files,
 * arguments and engine scripts there. make_work_dir runs once from the libFuzzer start hook and
 * stores the path that the other helpers build on. Each input then holds an InWorkDir, which
 * enters that directory and on leaving deletes all but the host folder. File names are relative,
 * so the writers need a live InWorkDir. An engine run returns its status, but an internal error
 * aborts the process so that the fuzzer records it.
 */
#include "fuzz/support.hpp"

#include <cpl_error.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/engine.hpp"

namespace vorn::fuzz {

namespace fs = std::filesystem;

namespace {

// make_work_dir calls this before it registers the exit handler, so the string is destroyed only
// after remove_work_dir has used it.
std::string& dir_storage() {
  static std::string dir;
  return dir;
}

void remove_work_dir() {
  std::error_code ignored;
  if (!dir_storage().empty()) fs::remove_all(dir_storage(), ignored);
}

void make_host_dir() {
  std::error_code ignored;
  // A script may have left a plain file under either name; it is removed first, since
  // create_directories could not replace it.
  if (!fs::is_directory(host_dir())) fs::remove_all(work_dir() + "/host", ignored);
  if (!fs::is_directory(host_dir() + "color")) fs::remove_all(host_dir() + "color", ignored);
  fs::create_directories(host_dir() + "color");
  // A grey ramp, as KELPAN writes bw256.clr.
  std::string table;
  for (int v = 0; v < 256; ++v) {
    // Scales 0 to 255 onto 0 to 1000 in whole numbers, rounding down: 128 gives 128000 / 255 =
    // 501, and 255 gives 1000.
    const std::string level = std::to_string(v * 1000 / 255);
    table += std::to_string(v) + " " + level + " " + level + " " + level + "\r\n";
  }
  write_file(host_dir() + "color/bw256.clr", table);
}

}  // namespace

void make_work_dir() {
  if (!dir_storage().empty()) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vornfuzz.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Stored only once mkdtemp has filled in the pattern, and before make_host_dir, which builds its
  // paths from it.
  dir_storage() = pattern;
  std::atexit(remove_work_dir);
  // A drive letter in a fuzzed name must not reach the machine's own disks.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("VORN_DRIVE_") + letter;
    ::setenv(var.c_str(), pattern.c_str(), 1);
  }
  ::setenv("VORN_ENGINE_SCRATCH", pattern.c_str(), 1);
  CPLSetErrorHandler(CPLQuietErrorHandler);
  make_host_dir();
}

InWorkDir::InWorkDir() : previous_(fs::current_path().string()) {
  fs::current_path(work_dir());
  // A fuzzed script may have erased or renamed the host's colour table.
  if (!fs::exists(host_dir() + "color/bw256.clr")) make_host_dir();
}

InWorkDir::~InWorkDir() {
  for (const auto& entry : fs::directory_iterator(work_dir())) {
    // The host folder is kept so that the next input need not build it again.
    if (entry.path().filename() == "host") continue;
    fs::remove_all(entry.path());
  }
  fs::current_path(previous_);
}

const std::string& work_dir() { return dir_storage(); }

std::string host_dir() { return work_dir() + "/host/"; }

std::string_view as_text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Returns exactly count views into bytes. Missing parts are empty, and the last part keeps any
// further separators: three parts from a single separator give two pieces and an empty one.
std::vector<std::string_view> split_parts(std::string_view bytes, size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const size_t at = bytes.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(bytes);
  parts.resize(count);
  return parts;
}

// Turning both kinds of slash into underscores keeps a name inside the current directory: "../x"
// becomes ".._x".
std::string without_separators(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    if (c == '/' || c == '\\') c = '_';
  }
  return text;
}

void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::vector<std::string> argument_lines(std::string_view bytes) {
  std::vector<std::string> args;
  std::istringstream lines(without_separators(bytes));
  // An empty line becomes an empty argument, and a final newline adds none.
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  return args;
}

void write_sample_boundaries() {
  write_file("PARK.DGT", std::string(128, '\0'));
  write_file("PARK.DXF", "0\nEOF\n");
  write_file("PARK.SHP", std::string(100, '\0'));
}

int run_engine_script(const std::string& script) {
  host::register_all_commands();
  std::ostringstream out;
  std::ostringstream err;
  const int status = host::run_script_text(script, host_dir(), out, err, false, "fuzz.vrc");
  // The engine reports a fault of its own (a logic_error, an unknown
  // exception) as an internal error and stops: for the fuzzer, a finding.
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);) {
    // Both the prefix and the text must be on one line, so an ordinary script error just returns
    // its status.
    if (line.starts_with("vorn.exe: fuzz.vrc stopped at line ") &&
        line.find(": internal error") != std::string::npos) {
      std::fprintf(stderr, "%s\n", err.str().c_str());
      std::abort();
    }
  }
  return status;
}

int run_engine_on_file(const uint8_t* data, size_t size, const std::string& name,
                       const std::string& script) {
  const InWorkDir in_work_dir;
  // Asking for one part yields the whole input, separators included.
  write_file(name, split_parts(as_text(data, size), 1)[0]);
  return run_engine_script(script);
}

}  // namespace vorn::fuzz

// Every target starts in its own working directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::make_work_dir();
  return 0;
}
