// The tools' VORN raster header reader and what they make of it: the file
// size check and MORVIK's datum, shift and odd-column corrections.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/entry.hpp"
#include "common/host_driver.hpp"
#include "fuzz/support.hpp"
#include "hostblocks/size_check.hpp"
#include "morvik/corrections.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  fuzz::write_file("OUT.VRN", fuzz::as_text(data, size));
  std::istringstream in;
  std::ostringstream out, err;
  Console console(out, in, false);
  morvik::MorvikState state(console);
  state.output_name = "OUT.VRN";
  state.cell_size = 2;
  state.datum = 83;
  run_tool(state, err, [&] {
    open_script(state, "vorn.vrc");
    verify_file_size(state, "OUT.VRN");
    morvik::DATUM83(state);
    morvik::shift_image(state);
    morvik::trim_odd_column(state);
    close_script(state);
  });
  state.script.reset();
  return 0;
}
