// The tools' DGT boundary reader: the extent from the header, the one label
// rule over the records, and the buffer widening after it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "aoi/boundary.hpp"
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
  state.boundary_kind = BoundaryKind::dgt;
  state.dgt_name = "PARK.DGT";
  state.buffer_on = true;
  state.buffer_width = 100;
  run_tool(state, err, [&] { load_boundary(state); });
  return 0;
}
