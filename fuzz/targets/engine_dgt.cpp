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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_engine_on_file(data, size, "IN.DGT", kScript);
  return 0;
}
