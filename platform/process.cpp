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

// The program being waited for, and the termination signal that came
// meanwhile.
volatile sig_atomic_t waited_for = 0;
volatile sig_atomic_t termination = 0;

void pass_on(int signal) {
  termination = signal;
  if (waited_for > 0) kill(static_cast<pid_t>(waited_for), signal);
}

// SIGTERM and SIGHUP (a batch job's time limit, a closed terminal) passed on
// to the program for the lifetime of the object: the program ends, and the
// caller lives to put back what it moved aside.
class TerminationPassedOn {
 public:
  TerminationPassedOn() {
    termination = 0;
    struct sigaction forward {};
    forward.sa_handler = pass_on;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGTERM, &forward, &term_);
    sigaction(SIGHUP, &forward, &hup_);
  }
  ~TerminationPassedOn() {
    waited_for = 0;
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGHUP, &hup_, nullptr);
  }
  TerminationPassedOn(const TerminationPassedOn&) = delete;
  TerminationPassedOn& operator=(const TerminationPassedOn&) = delete;

 private:
  struct sigaction term_ {};
  struct sigaction hup_ {};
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
  TerminationPassedOn termination_passed_on;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int err = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (err != 0) {
    end.error = err;
    return end;
  }
  waited_for = pid;
  // A signal before the line above found no program to pass on to.
  if (termination != 0) kill(pid, termination);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      end.error = errno;
      return end;
    }
  }
  waited_for = 0;
  if (termination != 0 && WIFEXITED(status)) {
    // The program ended before it got the signal; its run still counts as
    // ended by it.
    end.kind = ProgramEnd::Kind::signalled;
    end.signal = termination;
  } else if (WIFEXITED(status)) {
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
