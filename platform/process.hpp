#pragma once
// Starting a program: posix_spawn with the one argument, no shell, and a wait
// for it to end.
#include <string>
#include <string_view>

namespace vorn {

// How a program run ended.
struct ProgramEnd {
  enum class Kind { exited, signalled, not_started };
  Kind kind = Kind::not_started;
  int status = 0;  // exit status (exited)
  int signal = 0;  // the signal that ended it (signalled)
  int error = 0;   // errno of the failed start (not_started)

  bool exited_with(int code) const { return kind == Kind::exited && status == code; }
  // "SIGKILL", "exit status 2", or why it could not be started.
  std::string cause() const;
};

// Runs the program named by a DOS path with `argument` as its only argument,
// in the current directory, and waits. Like system(), this process ignores
// SIGINT and SIGQUIT while it waits, so that an interrupt ends the program
// and the caller learns of it; the program gets them with their default
// actions. SIGTERM and SIGHUP that come while it waits are passed on to the
// program, and the run counts as ended by them.
ProgramEnd run_program(std::string_view dos_program, std::string_view argument);

// "SIGKILL" for SIGKILL; "signal N" for a number without a name.
std::string signal_name(int signal);

// The value of an environment variable, empty when unset.
std::string environment_value(const char* name);

// Process-wide settings every program of the system makes first: a write past
// the file size limit must fail with an error, not kill the process.
void prepare_process();

}  // namespace vorn
