// MORVIK's command line: its seven positional arguments and their checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/command_line.hpp"
#include "morvik/command_line.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_command_line<morvik::MorvikState>(
      data, size, [](morvik::MorvikState& state, const std::vector<std::string>& args) {
        morvik::read_command_line(state, args);
      });
  return 0;
}
