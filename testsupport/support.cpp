/*
 * Gives tests scoped changes to the process and file system, a way to run a program and capture
 * what it prints, and golden file comparison. The scoped classes make their change in the
 * constructor and undo it in the destructor, so nested objects unwind in reverse order. The
 * working directory and environment they change belong to the whole process, and run_process
 * builds the child's environment from that same state. It passes the child's streams through files
 * in a TempDir, using write_file and read_file, which expect_golden also uses.
 */
#include "testsupport/support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vorn::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string rather than a
  // constant.
  std::string templ = (fs::temp_directory_path() / "vorn-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  // The error_code overloads keep a failed cleanup from throwing out of the destructor. Owner
  // rights are added back first because a test may have removed them from the directory, which
  // would block deleting its entries.
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path().string()) {
  fs::current_path(dir);
}
ScopedCwd::~ScopedCwd() { fs::current_path(old_); }

// had_ tells a variable that was absent from one that was set to an empty string, so each is
// restored as it was. The old value is copied before the change because setenv or unsetenv may
// invalidate the pointer from getenv.
ScopedEnv::ScopedEnv(const std::string& name, const std::string& value, bool unset) : name_(name) {
  const char* v = std::getenv(name.c_str());
  had_ = v != nullptr;
  if (had_) old_ = v;
  if (unset)
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}
ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::map<std::string, std::string>& env, const std::string& input) {
  // Files stand in for pipes, so a child with much output can't block on a full pipe. The
  // directory lives until return, after both outputs have been read.
  TempDir io;
  std::string in_path = io / "stdin", out_path = io / "stdout", err_path = io / "stderr";
  write_file(in_path, input);
  std::vector<std::string> env_strings;
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string s = *e;
    // Only the first equals sign splits, so "A=b=c" gives the name A and the value "b=c".
    auto eq = s.find('=');
    if (eq != std::string::npos) merged[s.substr(0, eq)] = s.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty())
      merged.erase(k);
    else
      merged[k] = v;
  }
  for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers refer to the strings in env_strings, which must not grow or change until the
  // spawn is done.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in the order added, so the streams are opened before the child moves to cwd.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  ProcessResult result;
  int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as a shell does it: signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

// A file that can't be opened yields an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& contents) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool file_exists(const std::string& path) { return fs::exists(path); }

void make_dirs(const std::string& path) { fs::create_directories(path); }

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
  // Directory iteration has no specified order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string built_program(const std::string& relative) {
  return std::string(VORN_BINARY_DIR) + "/" + relative;
}

std::string source_path(const std::string& relative) {
  return std::string(VORN_SOURCE_DIR) + "/" + relative;
}

namespace {

// Each line keeps its line feed, so a missing final one counts as a difference: "a\nb" gives "a\n"
// and "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    current += c;
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string visible(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

void expect_golden(const std::string& golden_relative, const std::string& actual) {
  std::string path = source_path(golden_relative);
  const char* update = std::getenv("VORN_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    write_file(path, actual);
    return;
  }
  // A failed ASSERT_TRUE returns from this function only; the calling test goes on.
  ASSERT_TRUE(file_exists(path)) << "missing golden file " << path
                                 << " (run with VORN_UPDATE_GOLDEN=1 to create it)";
  std::string expected = read_file(path);
  if (expected == actual) return;
  auto e = split_lines(expected), a = split_lines(actual);
  size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  ADD_FAILURE() << "differs from " << golden_relative << " at line " << (i + 1)
                << "\n  expected: " << (i < e.size() ? visible(e[i]) : "<end>")
                << "\n  actual:   " << (i < a.size() ? visible(a[i]) : "<end>");
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace vorn::test
