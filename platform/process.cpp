#include "platform/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/path.hpp"

extern char** environ;

namespace vorn {

namespace {

// SIGINT and SIGQUIT ignored for the lifetime of the object.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
};

}  // namespace

std::string ProgramEnd::cause() const {
  switch (kind) {
    case Kind::exited:
      return "exit status " + std::to_string(status);
    case Kind::signalled:
      return signal_name(signal);
    case Kind::not_started:
      break;
  }
  return std::string("it could not be started (") + std::strerror(error) + ")";
}

std::string signal_name(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  if (abbreviation == nullptr) return "signal " + std::to_string(signal);
  return std::string("SIG") + abbreviation;
}

ProgramEnd run_program(std::string_view dos_program, std::string_view argument) {
  std::cout.flush();
  std::string program = host_path(dos_program);
  std::string arg(argument);
  char* argv[] = {program.data(), arg.data(), nullptr};
  ProgramEnd end;
  InterruptsIgnored interrupts;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int err = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (err != 0) {
    end.error = err;
    return end;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      end.error = errno;
      return end;
    }
  }
  if (WIFEXITED(status)) {
    end.kind = ProgramEnd::Kind::exited;
    end.status = WEXITSTATUS(status);
  } else {
    end.kind = ProgramEnd::Kind::signalled;
    end.signal = WTERMSIG(status);
  }
  return end;
}

std::string environment_value(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

void prepare_process() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace vorn
