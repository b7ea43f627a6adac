// A recording stand-in for the host program. Installed as vorn.exe in a test's
// host directory, it keeps every script it is run on and leaves the files a
// test case prepared for that run:
//   <host dir>/record/run-N.vrc   a copy of the script of the N-th run
//   <host dir>/record/argv-N.txt  its command-line arguments, one per line
//   <host dir>/plan/run-N/*       copied into the current directory on run N
//   <host dir>/plan/delete-N.txt  names (one per line) deleted from the current directory on run N
//   <host dir>/plan/end-N.txt     how run N ends, after the above: "exit S" (status S),
//                                 "signal S" (killed by signal S), "interrupt" (SIGINT
//                                 sent to the parent as well, as a console interrupt does),
//                                 or "terminate" (SIGTERM sent to the parent only, which
//                                 must pass it on: the host waits for it)
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path host_dir = fs::read_symlink("/proc/self/exe").parent_path();
  fs::path record = host_dir / "record";
  fs::create_directories(record);
  int n = 1;
  while (fs::exists(record / ("argv-" + std::to_string(n) + ".txt"))) ++n;
  {
    std::ofstream args(record / ("argv-" + std::to_string(n) + ".txt"), std::ios::binary);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
  }
  if (argc > 1) {
    std::error_code ec;
    fs::copy_file(argv[1], record / ("run-" + std::to_string(n) + ".vrc"),
                  fs::copy_options::overwrite_existing, ec);
  }
  fs::path plan = host_dir / "plan" / ("run-" + std::to_string(n));
  if (fs::is_directory(plan)) {
    for (const auto& e : fs::directory_iterator(plan))
      fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
  }
  std::ifstream deletes(host_dir / "plan" / ("delete-" + std::to_string(n) + ".txt"));
  std::string name;
  while (std::getline(deletes, name)) {
    std::error_code ec;
    if (!name.empty()) fs::remove(name, ec);
  }
  std::ifstream end(host_dir / "plan" / ("end-" + std::to_string(n) + ".txt"));
  std::string how;
  int value = 0;
  end >> how >> value;
  if (how == "exit") return value;
  if (how == "interrupt") {
    kill(getppid(), SIGINT);
    value = SIGINT;
    how = "signal";
  }
  if (how == "terminate") {
    kill(getppid(), SIGTERM);
    alarm(10);  // a parent that never passes it on fails the test, not hangs it
    for (;;) pause();
  }
  if (how == "signal") {
    signal(value, SIG_DFL);
    raise(value);
    pause();
  }
  return 0;
}
