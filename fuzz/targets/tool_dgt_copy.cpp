// The tools' relabelling copy of a boundary DGT, from the file and from the
// bytes kept in memory.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "aoi/clip.hpp"
#include "aoi/dgt_record.hpp"
#include "common/entry.hpp"
#include "fuzz/support.hpp"
#include "kelpan/kelpan_profile.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  fuzz::write_file("PARK.DGT", fuzz::as_text(data, size));
  std::istringstream in;
  std::ostringstream out, err;
  Console console(out, in, false);
  RunState state(kelpan::profile, console);
  run_tool(state, err, [&] { copy_boundary_dgt("PARK.DGT", "DGT$$1.DGT"); });
  run_tool(state, err, [&] { dgt::relabel_copy_bytes(fuzz::as_text(data, size), "DGT$$2.DGT"); });
  return 0;
}
