/*
 * Turns a megabyte setting from the environment into a byte limit, and hands a limit on to the
 * accounting of mapped pages.
 */
#include "host/store/memory_limit.hpp"

#include <cstdlib>
#include <string>

#include "host/store/mapped_file.hpp"
#include "platform/process.hpp"

namespace vorn::host {

size_t engine_memory_limit() {
  std::string text = environment_value("VORN_ENGINE_MEMORY_MB");
  char* end = nullptr;
  unsigned long long mb = std::strtoull(text.c_str(), &end, 10);
  // Text with anything after the digits, such as "200MB", falls back to the default.
  if (text.empty() || end == nullptr || *end != '\0' || mb == 0) mb = kDefaultMemoryMb;
  return static_cast<size_t>(mb) << 20;
}

void limit_engine_memory(size_t bytes) {
  // GDAL's cache is limited when its module is loaded.
  set_resident_limit(bytes);
}

}  // namespace vorn::host
