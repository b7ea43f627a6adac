/*
 * Names and unlinks unfinished files; discard_temporary adds no suffix, so it takes the full
 * temporary name.
 */
#include "host/store/temporaries.hpp"

#include <unistd.h>

#include "platform/path.hpp"

namespace vorn::host {

std::string temporary_name(std::string_view dos_name) { return std::string(dos_name) + ".$$$"; }

void discard_temporary(std::string_view dos_name) noexcept {
  // A failed unlink, as for a missing file, is ignored.
  try {
    ::unlink(host_path(dos_name).c_str());
  } catch (...) {
  }
}

}  // namespace vorn::host
