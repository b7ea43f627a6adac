/*
 * Names a file under construction by adding a suffix, and deletes such files singly after a failed
 * write or by sweeping one directory for names of that shape.
 */
#include "host/temporaries.hpp"

#include <dirent.h>
#include <unistd.h>

#include "platform/path.hpp"

namespace vorn::host {

namespace {

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<name>.<ext>.$$$", with or without ".aux.xml" after it.
bool stale_temporary(const std::string& name) {
  std::string stem = upper(name);
  if (ends_with(stem, ".AUX.XML")) stem.resize(stem.size() - 8);
  if (!ends_with(stem, ".$$$")) return false;
  stem.resize(stem.size() - 4);
  const size_t dot = stem.rfind('.');
  // An extension must remain: OUT.TIF.$$$ leaves OUT.TIF and matches, but OUT.$$$ leaves OUT,
  // without a dot, and is kept.
  return dot != std::string::npos && dot > 0 && dot + 1 < stem.size();
}

}  // namespace

std::string temporary_name(std::string_view dos_name) { return std::string(dos_name) + ".$$$"; }

void discard_temporary(std::string_view dos_name) noexcept {
  try {
    ::unlink(host_path(dos_name).c_str());
  } catch (...) {
  }
}

int remove_stale_temporaries(const std::string& dir) {
  int removed = 0;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Some file systems report no type, so DT_UNKNOWN goes on to the name test; known directories
    // and links are skipped.
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    if (stale_temporary(name) && ::unlink((dir + "/" + name).c_str()) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

}  // namespace vorn::host
