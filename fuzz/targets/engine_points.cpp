// The engine's point-file import (imp, file type 2, import type 5), as lines
// and as points.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support.hpp"

using namespace vorn;

namespace {

// What a tool's script would ask of the engine for this file.
const char* const kScript =
    "Command: imp\r\n"
    "VORN7 file type: 2\r\n"
    "Import file type: 5\r\n"
    "Point data file: pnt$1.PNT\r\n"
    "Points only or Lines and points: L\r\n"
    "X coordinate start column: 1\r\n"
    "X coordinate end column: 8\r\n"
    "Y coordinate start column: 10\r\n"
    "Y coordinate end column: 18\r\n"
    "ID start column (0 if none): 20\r\n"
    "ID end column: 22\r\n"
    "Class correspondence table: \r\n"
    "DGT file: dgt$1.DGT\r\n"
    "Command: imp\r\n"
    "VORN7 file type: 2\r\n"
    "Import file type: 5\r\n"
    "Point data file: pnt$1.PNT\r\n"
    "Points only or Lines and points: P\r\n"
    "X coordinate start column: 1\r\n"
    "X coordinate end column: 8\r\n"
    "Y coordinate start column: 10\r\n"
    "Y coordinate end column: 18\r\n"
    "ID start column (0 if none): 0\r\n"
    "ID end column: 0\r\n"
    "Class correspondence table: \r\n"
    "DGT file: dgt$2.DGT\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_engine_on_file(data, size, "PNT$1.PNT", kScript);
  return 0;
}
