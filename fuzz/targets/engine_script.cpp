// The engine's script dialogue and interpreter: a whole script against an
// empty workspace. '/' and '\' become '_' so that every name the script
// gives stays inside the working directory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.hpp"
#include "host/store/workspace.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  fuzz::run_engine_script(fuzz::without_separators(fuzz::as_text(data, size)));
  return 0;
}
