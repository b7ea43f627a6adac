// The engine's TIFF import (imp, file type 1, import type 12): the image and
// its world file.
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
    "Import file type: 12\r\n"
    "TIFF File: IN.TIF\r\n"
    "New VORN file: t$1.vrn\r\n"
    "Description: sheet\r\n"
    "Command: q\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 2);
  fuzz::write_file("IN.TIF", parts[0]);
  fuzz::write_file("IN.TFW", parts[1]);
  fuzz::run_engine_script(kScript);
  return 0;
}
