/*
 * Renames a file to a hidden name in its own directory and later restores or deletes it; the
 * AsideFile returned by move_aside carries both host paths, so the later calls do not translate
 * the DOS name again.
 */
#include "platform/aside.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/path.hpp"

namespace vorn {

AsideFile move_aside(std::string_view dos_name) {
  AsideFile file;
  file.original = host_path(dos_name);
  size_t slash = file.original.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : file.original.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? file.original : file.original.substr(slash + 1);
  std::string stem = dir + "." + base + ".kept-" + std::to_string(::getpid());
  struct stat st;
  file.aside = stem;
  // Tries stem, stem-1, stem-2 and so on; lstat makes a dangling link count as taken too.
  for (int n = 1; ::lstat(file.aside.c_str(), &st) == 0; ++n)
    file.aside = stem + "-" + std::to_string(n);
  if (std::rename(file.original.c_str(), file.aside.c_str()) != 0)
    throw_io_error(errno, "cannot move aside", std::string(dos_name));
  return file;
}

bool move_back(const AsideFile& file) {
  return std::rename(file.aside.c_str(), file.original.c_str()) == 0;
}

bool remove_aside(const AsideFile& file) { return ::unlink(file.aside.c_str()) == 0; }

}  // namespace vorn
