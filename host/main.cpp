// vorn.exe: the raster engine that executes the tools' command scripts.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/script/progress_meter.hpp"
#include "host/script/stop_request.hpp"
#include "platform/process.hpp"

namespace {

// A mapped file that can no longer be read or written (its disk failed, or
// someone else cut it short) faults on the access: the engine ends with its
// own status and a last line, not by the signal.
void on_bus_error(int) {
  static const char message[] =
      "vorn.exe: a mapped raster file could not be read or written (SIGBUS); the run stopped\n";
  ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  _exit(vorn::host::kEngineCannotGoOn);
}

void prepare_engine_process() {
  vorn::prepare_process();   // SIGXFSZ: a write past the limit fails with EFBIG
  signal(SIGPIPE, SIG_IGN);  // a closed console fails the write instead
  struct sigaction bus {};
  bus.sa_handler = on_bus_error;
  sigemptyset(&bus.sa_mask);
  sigaction(SIGBUS, &bus, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM, SIGINT, SIGHUP: the run stops with status 2 and its last line;
  // first, to leave the least time in which they still kill it.
  vorn::host::install_stop_handlers(argc > 1 ? argv[1] : "");
  prepare_engine_process();
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return vorn::host::run_engine(args, vorn::host::own_directory(), std::cout, std::cerr,
                                  vorn::host::stderr_is_terminal());
  } catch (const vorn::host::StopRequested& stop) {
    // Asked for before the script ran or after its last line.
    std::cerr << "vorn.exe: " << (args.empty() ? "" : args[0] + ": ")
              << vorn::host::stop_cause(stop.signal) << std::endl;
  } catch (const std::bad_alloc&) {
    std::cerr << "vorn.exe: " << (args.empty() ? "" : args[0] + ": ") << "not enough memory"
              << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "vorn.exe: " << (args.empty() ? "" : args[0] + ": ")
              << "internal error: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "vorn.exe: internal error" << std::endl;
  }
  return vorn::host::kEngineCannotGoOn;
}
