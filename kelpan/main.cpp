// The kelpan program: binds the process's console and arguments to run_kelpan.
#include <iostream>
#include <string>
#include <vector>

#include "kelpan/kelpan.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  vorn::prepare_process();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vorn::kelpan::run_kelpan(args, vorn::process_console(), std::cerr);
}
