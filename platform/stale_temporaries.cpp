/*
 * Sweeps one directory, without its subdirectories, and unlinks the files whose upper-cased name
 * passes a suffix test; a file that cannot be unlinked is left and not counted.
 */
#include "platform/stale_temporaries.hpp"

#include <dirent.h>
#include <unistd.h>

#include <string_view>

#include "platform/path.hpp"

namespace vorn {

namespace {

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool is_stale_temporary(const std::string& file_name) {
  std::string stem = upper(file_name);
  if (ends_with(stem, ".AUX.XML")) stem.resize(stem.size() - 8);
  if (!ends_with(stem, ".$$$")) return false;
  stem.resize(stem.size() - 4);
  const size_t dot = stem.rfind('.');
  // "OUT.TIF.$$$" is down to "OUT.TIF" here, dot at 3 of 7 characters, and passes; "OUT.$$$"
  // leaves "OUT", without a dot, and is kept.
  return dot != std::string::npos && dot > 0 && dot + 1 < stem.size();
}

int remove_stale_temporaries(const std::string& dir) noexcept {
  int removed = 0;
  try {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // Some file systems report no type; unlink still refuses a directory on Linux.
      if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
      if (is_stale_temporary(name) && ::unlink((dir + "/" + name).c_str()) == 0) ++removed;
    }
    closedir(d);
  } catch (...) {
  }
  return removed;
}

}  // namespace vorn
