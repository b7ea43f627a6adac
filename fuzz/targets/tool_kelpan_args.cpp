// KELPAN's command line: its twelve positional arguments and their checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/command_line.hpp"
#include "kelpan/command_line.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_command_line<kelpan::KelpanState>(
      data, size, [](kelpan::KelpanState& state, const std::vector<std::string>& args) {
        if (!kelpan::parse_command_line(state, args)) kelpan::usage_stop(state);
      });
  return 0;
}
