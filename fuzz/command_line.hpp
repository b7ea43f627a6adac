#pragma once
// The run of one input as a tool's command line: one argument a line, read on
// a silent console with every stop caught as the tool's entry point does.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/entry.hpp"
#include "fuzz/support.hpp"

namespace vorn::fuzz {

// `read(state, args)` reads the arguments into a State made on the console.
template <class State, class Read>
void run_command_line(const uint8_t* data, size_t size, Read read) {
  const InWorkDir in_work_dir;
  const std::vector<std::string> args = argument_lines(as_text(data, size));
  write_sample_boundaries();
  std::istringstream in;
  std::ostringstream out, err;
  Console console(out, in, false);
  State state(console);
  run_tool(state, err, [&] { read(state, args); });
}

}  // namespace vorn::fuzz
