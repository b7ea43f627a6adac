#include "platform/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "platform/path.hpp"

extern char** environ;

namespace vorn {

int run_program(std::string_view dos_program, std::string_view argument) {
  std::cout.flush();
  std::string program = host_path(dos_program);
  std::string arg(argument);
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string environment_value(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

void prepare_process() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace vorn
