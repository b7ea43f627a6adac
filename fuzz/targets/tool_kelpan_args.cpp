// KELPAN's command line: its twelve positional arguments and their checks.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/entry.hpp"
#include "fuzz/support.hpp"
#include "kelpan/command_line.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  const std::vector<std::string> args = fuzz::argument_lines(fuzz::as_text(data, size));
  fuzz::write_sample_boundaries();
  std::istringstream in;
  std::ostringstream out, err;
  Console console(out, in, false);
  kelpan::KelpanState state(console);
  run_tool(state, err, [&] {
    if (!kelpan::parse_command_line(state, args)) kelpan::usage_stop(state);
  });
  return 0;
}
