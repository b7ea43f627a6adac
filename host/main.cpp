// vorn.exe: the raster engine that executes the tools' command scripts.
#include <iostream>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/progress_meter.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return vorn::host::run_engine(args, vorn::host::own_directory(), std::cout, std::cerr,
                                  vorn::host::stderr_is_terminal());
  } catch (const std::exception& e) {
    std::cerr << "vorn.exe: " << e.what() << std::endl;
    return 1;
  }
}
