// The engine's VORN raster file: read, windowed, rescaled, exported and
// written back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support.hpp"

using namespace vorn;

namespace {

// What a tool's script would ask of the engine for this file.
const char* const kScript =
    "Command: wind\r\n"
    "Window VORN or DGT file: E\r\n"
    "Old file: IN.VRN\r\n"
    "Use Row/column or X/Y coordinates: R\r\n"
    "First row: 1\r\n"
    "Last row: 3\r\n"
    "First column: 1\r\n"
    "Last column: 3\r\n"
    "New file: WIN.VRN\r\n"
    "Description: window\r\n"
    "Command: resc\r\n"
    "Old file: IN.VRN\r\n"
    "Enter resampling option, Nearest neighbor or Bilinear: B\r\n"
    "Row(y) scale factor: 0.5\r\n"
    "Column(x) scale factor: 0.5\r\n"
    "New file: RES.VRN\r\n"
    "Description: rescale\r\n"
    "Command: exp\r\n"
    "VORN7 file type: 1\r\n"
    "Export file type: 6\r\n"
    "VORN file: IN.VRN\r\n"
    "New TIFF file: OUT.TIF\r\n"
    "Color file: bw256\r\n"
    "Command: head,IN.VRN 1,1,,,,,,,255\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_engine_on_file(data, size, "IN.VRN", kScript);
  return 0;
}
