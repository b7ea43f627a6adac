// KELPAN's DOQ quarter-quad header reader: the four records, their fields
// and the extent derived from them.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/entry.hpp"
#include "fuzz/support.hpp"
#include "kelpan/doq_header.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  fuzz::write_file("O4509501.NWH", fuzz::as_text(data, size));
  std::istringstream in;
  std::ostringstream out, err;
  Console console(out, in, false);
  kelpan::KelpanState state(console);
  state.data_dir = ".";
  state.doqfirst_dir = ".";
  state.doqsrc_dir = ".";
  run_tool(state, err, [&] { kelpan::read_doq_header(state, "O4509501.NWH"); });
  return 0;
}
