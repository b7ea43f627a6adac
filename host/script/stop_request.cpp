/*
 * Ends the program on SIGTERM, SIGINT or SIGHUP, in an orderly way if it can. The first signal is
 * only recorded and starts an alarm; running work polls for it and leaves through a StopRequested
 * exception. A second signal, or the alarm going off, makes the handler write the last line itself
 * and exit at once. The g_line_claimed flag is shared by both ways out, so that line is claimed
 * once.
 */
#include "host/script/stop_request.hpp"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace vorn::host {

namespace {

// Long enough for any poll to be reached (a band of rows takes milliseconds);
// short enough that a stuck write does not hold up whoever asked.
constexpr unsigned kGraceSeconds = 2;

std::atomic<int> g_signal{0};
std::atomic<int> g_line{1};
std::atomic<bool> g_line_claimed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler needs lock-free flags");

// The fallback line's script name, fixed before any signal can come.
char g_script[512] = "script";

// Appends `text` to buffer[at..size), returns the new end.
size_t put(char* buffer, size_t size, size_t at, const char* text) {
  while (*text != '\0' && at < size) buffer[at++] = *text++;
  return at;
}

// Stands in for the library's formatting, which is not async-signal-safe. Digits come out lowest
// first and are copied in reverse; zero still gives "0", and a negative value is written as 0.
size_t put_number(char* buffer, size_t size, size_t at, int value) {
  char digits[16];
  size_t n = 0;
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < sizeof digits);
  while (n > 0 && at < size) buffer[at++] = digits[--n];
  return at;
}

const char* abbreviation(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

// Async-signal-safe: write(2) and _exit(2) only.
[[noreturn]] void stop_now() {
  // If the orderly way out has already claimed the line, the process exits without writing a
  // second one.
  if (!g_line_claimed.exchange(true)) {
    char line[768];
    size_t at = put(line, sizeof line, 0, "vorn.exe: ");
    at = put(line, sizeof line, at, g_script);
    at = put(line, sizeof line, at, " stopped at line ");
    at = put_number(line, sizeof line, at, g_line.load());
    at = put(line, sizeof line, at, ": interrupted (");
    at = put(line, sizeof line, at, abbreviation(g_signal.load()));
    at = put(line, sizeof line, at, ")\n");
    ssize_t ignored = ::write(STDERR_FILENO, line, at);
    (void)ignored;
  }
  // Unlike exit(), this runs no atexit handlers and flushes no streams, which could deadlock on a
  // lock the interrupted code holds.
  _exit(2);
}

void on_stop_signal(int signal) {
  int none = 0;
  // The exchange succeeds only while no signal is recorded, so the first one stays the reported
  // cause.
  if (!g_signal.compare_exchange_strong(none, signal)) stop_now();  // the second
  alarm(kGraceSeconds);
}

void on_grace_over(int) {
  // An alarm still pending after reset_stop_request() finds no signal and does nothing.
  if (g_signal.load() != 0) stop_now();
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // The mask keeps these signals from interrupting one another's handlers on the same thread.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGALRM);
  // Lets interrupted system calls that support it resume instead of failing with EINTR, so work
  // goes on to its next poll.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_stop_handlers(const std::string& script_name) {
  const size_t n = std::min(script_name.size(), sizeof g_script - 1);
  memcpy(g_script, script_name.data(), n);
  g_script[n] = '\0';
  // Installed before the stop signals, since an alarm without a handler would kill the process.
  handle(SIGALRM, on_grace_over);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    // A signal ignored at start, as SIGHUP is under nohup, stays ignored.
    if (before.sa_handler != SIG_IGN) handle(signal, on_stop_signal);
  }
}

int stop_signal() noexcept { return g_signal.load(std::memory_order_relaxed); }

// Being an exception, the stop unwinds the stack and runs destructors, which the handler's exit
// skips.
void throw_if_stop_requested() {
  if (const int signal = stop_signal(); signal != 0) throw StopRequested{signal};
}

void note_script_line(int line) noexcept { g_line.store(line, std::memory_order_relaxed); }

std::string stop_cause(int signal) {
  return std::string("interrupted (") + abbreviation(signal) + ")";
}

// True for the first caller only; whoever gets false must not write the line.
bool claim_last_line() noexcept { return !g_line_claimed.exchange(true); }

void reset_stop_request() noexcept {
  g_signal.store(0);
  g_line_claimed.store(false);
  g_line.store(1);
}

void request_stop_for_test(int signal) noexcept { g_signal.store(signal); }

}  // namespace vorn::host
