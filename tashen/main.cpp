// The tashen program: binds the process's console and arguments to run_tashen.
#include <iostream>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "tashen/tashen.hpp"

int main(int argc, char** argv) {
  vorn::prepare_process();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vorn::tashen::run_tashen(args, vorn::process_console(), std::cerr);
}
