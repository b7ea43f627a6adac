// The engine's DXF import (imp, file type 2, import type 3) and the
// rasterising of the polygon file it writes.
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
    "Command: imp\r\n"
    "VORN7 file type: 2\r\n"
    "Import file type: 3\r\n"
    "DXF file: PARK.DXF\r\n"
    "DGT file: PARK.DGT\r\n"
    "Command: raster\r\n"
    "Digitizer file: PARK.DGT\r\n"
    "Cell width: 30\r\n"
    "Polygon or Line/point file: P\r\n"
    "VORN file: TMP$RAST\r\n"
    "Description: boundary\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_engine_on_file(data, size, "PARK.DXF", kScript);
  return 0;
}
