// TASHEN, the state DRG importer: binds the process and runs the tool.
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/process.hpp"
#include "tashen/pipeline.hpp"

int main(int argc, char** argv) {
  vorn::prepare_process();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vorn::run_tashen(args, vorn::process_console(), std::cerr);
}
