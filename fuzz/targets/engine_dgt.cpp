// The engine's DGT file: rasterised as a polygon file and as lines and points.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support.hpp"

using namespace vorn;

namespace {

// What a tool's script would ask of the engine for this file.
const char* const kScript =
    "Command: raster\r\n"
    "Digitizer file: IN.DGT\r\n"
    "Cell width: 2\r\n"
    "Polygon or Line/point file: P\r\n"
    "VORN file: POLY\r\n"
    "Description: polygons\r\n"
    "Command: raster\r\n"
    "Digitizer file: IN.DGT\r\n"
    "Cell width: 2\r\n"
    "Polygon or Line/point file: L\r\n"
    "VORN file: LINE\r\n"
    "Description: lines\r\n"
    "Command: q\r\n"
    ;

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
