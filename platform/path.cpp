/*
 * Turns DOS paths into host paths by walking them one component at a time. host_path picks a
 * starting directory from the drive letter or a leading separator, cuts the rest at separators,
 * and asks match_entry how each component is spelled on disk below the prefix resolved so far.
 * match_entry folds case through same_name. Nothing is cached, so a result holds only for the
 * directory tree and environment of that moment.
 */
#include "platform/path.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace vorn {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as present.
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name`: the exact name, else the first
// case-insensitive match in byte order.
std::optional<std::string> match_entry(const std::string& dir, const std::string& name) {
  std::string probe = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
  if (exists(probe)) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    // readdir promises no order, so keeping the smallest match makes the result repeatable.
    if (same_name(entry, name) && (!best || entry < *best)) best = entry;
  }
  closedir(d);
  return best;
}

}  // namespace

std::string upper(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string drive_root(char letter) {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string var = std::string("VORN_DRIVE_") + up;
  if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') return v;
  return std::string("/mnt/") + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

std::pair<std::string, std::string> split_dos_path(std::string_view dos_path) {
  size_t cut = 0;
  // The last cut wins, and a colon counts only at index 1: "E:O*.TIF" gives cut 2, hence "E:" and
  // "O*.TIF".
  for (size_t i = 0; i < dos_path.size(); ++i)
    if (is_separator(dos_path[i]) || (i == 1 && dos_path[1] == ':')) cut = i + 1;
  return {std::string(dos_path.substr(0, cut)), std::string(dos_path.substr(cut))};
}

std::string host_path(std::string_view dos_path) {
  std::string base;  // resolved prefix, "" meaning the current directory
  std::string_view rest = dos_path;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    base = drive_root(rest[0]);
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    base = "/";
  }
  std::vector<std::string> parts;
  std::string current;
  for (char c : rest) {
    if (is_separator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  std::string path = base;
  bool resolving = true;  // once a component is missing, the rest stay as written
  for (const std::string& part : parts) {
    std::string name = part;
    if (resolving && part != "." && part != "..") {
      if (auto m = match_entry(path, part)) {
        name = *m;
      } else {
        resolving = false;
      }
    }
    // A slash after an empty prefix would make a relative path absolute, and a base such as "/"
    // already ends in one.
    if (path.empty() || path.back() == '/')
      path += name;
    else
      path += "/" + name;
  }
  // Only an empty DOS path arrives here with nothing collected, and it becomes ".".
  if (path.empty()) path = base.empty() ? "." : base;
  return path;
}

}  // namespace vorn
