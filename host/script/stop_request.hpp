#pragma once
// A stop asked for from outside: SIGTERM (a batch job's time limit, a tool
// passing its own on), SIGINT (Ctrl-C) or SIGHUP (a closed terminal). The
// handler only records the signal; the run loop and the long loops poll it
// and unwind as for any stop that leaves the engine unable to go on, which
// removes the temporaries being written and writes no further result. If
// they do not get there within a short grace period, or a second signal
// comes, the handler itself writes the last line and ends the process with
// status 2 (the temporaries of that run go at the start of the next).
#include <string>

namespace vorn::host {

// Thrown by throw_if_stop_requested(); not a std::exception, so that no
// command's own handling of its failures takes it for one.
struct StopRequested {
  int signal = 0;
};

// Installs the handlers for the process running `script_name`; a signal
// ignored when the process started stays ignored.
void install_stop_handlers(const std::string& script_name);

// The signal that asked for the stop, or 0.
int stop_signal() noexcept;
void throw_if_stop_requested();

// The script line the run has reached, for the handler's own last line.
void note_script_line(int line) noexcept;

// "interrupted (SIGTERM)".
std::string stop_cause(int signal);

// Whoever writes the run's last line first claims it; true for the first
// caller only (the run loop or the handler's fallback).
bool claim_last_line() noexcept;

// Forgets a stop (for tests running scripts in-process).
void reset_stop_request() noexcept;

// Records `signal` as the handler does, without a grace period (for tests).
void request_stop_for_test(int signal) noexcept;

}  // namespace vorn::host
