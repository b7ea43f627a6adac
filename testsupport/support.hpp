#pragma once
// Test helpers: a temporary directory tree, running a program as a process,
// reading and writing files, and golden files compared byte for byte.
#include <map>
#include <string>
#include <vector>

namespace vorn::test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Changes the current directory for the lifetime of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string old_;
};

// Sets (or with unset, removes) an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value, bool unset = false);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments in `cwd`, the environment of this process
// changed by `env` (an empty value removes the variable), `input` on stdin.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::map<std::string, std::string>& env = {},
                          const std::string& input = "");

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);
void make_dirs(const std::string& path);
// Names in a directory, sorted.
std::vector<std::string> list_dir(const std::string& path);

// Path of a built program, e.g. built_program("kelpan/kelpan").
std::string built_program(const std::string& relative);
// Path of a source file, e.g. source_path("kelpan/tests/golden/x.vrc").
std::string source_path(const std::string& relative);

// Compares `actual` with the golden file (a path under the source tree). With
// VORN_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
// On a difference the failure shows the first differing line of each.
void expect_golden(const std::string& golden_relative, const std::string& actual);

// CR LF line ends for a list of lines, as scripts hold them.
std::string crlf(const std::vector<std::string>& lines);

}  // namespace vorn::test
