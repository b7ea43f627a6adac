// TASHEN's command line: up to eight positional arguments and their checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/command_line.hpp"
#include "tashen/command_line.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_command_line<tashen::TashenState>(
      data, size, [](tashen::TashenState& state, const std::vector<std::string>& args) {
        tashen::read_sheet_roots(state);
        if (!tashen::parse_tashen_arguments(state, args)) tashen::usage_stop(state);
      });
  return 0;
}
