// The engine's shapefile imports: rasterised (imp, file type 1, import type 9)
// and as a DGT polygon file (file type 2, import type 6).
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
    "VORN7 file type: 1\r\n"
    "Import file type: 9\r\n"
    "Shape file: PARK.SHP\r\n"
    "New VORN file: TMP$RAST\r\n"
    "Description: \r\n"
    "Vorn file cell size: 30\r\n"
    "Command: imp\r\n"
    "VORN7 file type: 2\r\n"
    "Import file type: 6\r\n"
    "SHAPE file: PARK.SHP\r\n"
    "DGT file: PARK.DGT\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 4);
  fuzz::write_file("PARK.SHP", parts[0]);
  fuzz::write_file("PARK.SHX", parts[1]);
  fuzz::write_file("PARK.DBF", parts[2]);
  fuzz::write_file("PARK.PRJ", parts[3]);
  fuzz::run_engine_script(kScript);
  return 0;
}
