#include "morvik/morvik.hpp"

#include "common/entry.hpp"
#include "common/host_driver.hpp"
#include "morvik/command_line.hpp"
#include "morvik/morvik_state.hpp"
#include "morvik/pipeline.hpp"

namespace vorn::morvik {

int run_morvik(const std::vector<std::string>& args, Console& console, std::ostream& err) {
  MorvikState state(console);
  return run_tool(state, err, [&] {
    // MORVIK looks for the host before it reads its command line.
    read_host_location(state);
    host_check(state);
    read_command_line(state, args);
    run_pipeline(state);
  });
}

}  // namespace vorn::morvik
