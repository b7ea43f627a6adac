// The engine's DOQ image import (imp, file type 1, import type 3).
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
    "VORN7 file type: 1\r\n"
    "Import file type: 3\r\n"
    "Enter CDROM drive letter, (CR if no CDROM): \r\n"
    "Doq File Name: O4509501.NWC\r\n"
    "New VORN file: t$1.vrn\r\n"
    "Datum (83 or 27): 83\r\n"
    "Command: imp\r\n"
    "VORN7 file type: 1\r\n"
    "Import file type: 3\r\n"
    "Enter CDROM drive letter, (CR if no CDROM): \r\n"
    "Doq File Name: O4509501.NWC\r\n"
    "New VORN file: t$2.vrn\r\n"
    "Datum (83 or 27): 27\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_engine_on_file(data, size, "O4509501.NWC", kScript);
  return 0;
}
