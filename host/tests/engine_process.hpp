#pragma once
// The built vorn.exe run as a child process in a directory of its own, its
// stdout dropped and its stderr in "../engine.err" beside that directory, and
// how it ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testsupport/support.hpp"

namespace vorn::host::test {

struct EngineEnd {
  bool signalled = false;
  int status = -1;
  std::string err;
  double seconds_after_signal = 0;
};

inline std::string engine_err_path(const std::string& dir) { return dir + "/../engine.err"; }

// Starts vorn.exe on `script` in `dir`; `prepare` runs in the child just
// before the engine is loaded (signal dispositions, limits), and `envp`, when
// given, is its whole environment. Returns the child's pid, or -1.
template <typename Prepare>
pid_t start_engine(const std::string& dir, const std::string& script, Prepare prepare,
                   char* const* envp = nullptr) {
  const std::string program = vorn::test::built_program("vorn7/vorn.exe");
  const std::string err_path = engine_err_path(dir);
  std::string arg = script;
  char* argv[] = {const_cast<char*>(program.c_str()), arg.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    int out = open("/dev/null", O_WRONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    prepare();
    if (envp != nullptr)
      execve(program.c_str(), argv, envp);
    else
      execv(program.c_str(), argv);
    _exit(127);
  }
  return pid;
}

// Waits for the engine started in `dir` and reads its stderr; `end` keeps
// its defaults when the wait fails.
inline void wait_engine(pid_t pid, const std::string& dir, EngineEnd& end) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return;
  end.signalled = WIFSIGNALED(status);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.err = vorn::test::read_file(engine_err_path(dir));
}

inline std::string last_line(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

}  // namespace vorn::host::test
