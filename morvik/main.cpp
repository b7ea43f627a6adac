// The morvik program: binds the process's console and arguments to run_morvik.
#include <iostream>
#include <string>
#include <vector>

#include "morvik/morvik.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  vorn::prepare_process();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vorn::morvik::run_morvik(args, vorn::process_console(), std::cerr);
}
