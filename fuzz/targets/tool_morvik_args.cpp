// MORVIK's command line: its seven positional arguments and their checks.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/entry.hpp"
#include "fuzz/support.hpp"
#include "morvik/command_line.hpp"

using namespace vorn;

namespace {

// The arguments, one a line; '/' and '\\' become '_' so that no name leaves
// the working directory.
std::vector<std::string> arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::istringstream lines(fuzz::without_separators(fuzz::as_text(data, size)));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  return args;
}

// The boundary names the fuzzed arguments are likely to reach.
void write_boundaries() {
  std::string dgt(128, '\0');
  fuzz::write_file("PARK.DGT", dgt);
  fuzz::write_file("PARK.DXF", "0\nEOF\n");
  fuzz::write_file("PARK.SHP", std::string(100, '\0'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  const std::vector<std::string> args = arguments(data, size);
  write_boundaries();
  std::istringstream in;
  std::ostringstream out, err;
  Console console(out, in, false);
  morvik::MorvikState state(console);
  run_tool(state, err, [&] { morvik::read_command_line(state, args); });
  return 0;
}
