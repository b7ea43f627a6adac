// The engine's DGT file, rasterised as a polygon file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support.hpp"

using namespace vorn;

namespace {

// What a tool's script would ask of the engine for this file; cells of 30 m keep
// the rasters of fuzzed extents small enough for many runs a second.
const char* const kScript =
    "Command: raster\r\n"
    "Digitizer file: IN.DGT\r\n"
    "Cell width: 30\r\n"
    "Polygon or Line/point file: P\r\n"
    "VORN file: POLY\r\n"
    "Description: polygons\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 1);
  fuzz::write_file("IN.DGT", parts[0]);
  fuzz::run_engine_script(kScript);
  return 0;
}
