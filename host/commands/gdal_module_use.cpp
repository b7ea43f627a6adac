// Which scripts need the GDAL module, and its load ahead of them.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/commands/gdal_module.hpp"
#include "host/script/script_dialogue.hpp"

namespace vorn::host {

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The whole number answered to `prompt` among the command's lines from
// `first` on, or -1 when it is not answered so.
long answered_number(const std::vector<std::string>& lines, size_t first, const char* prompt) {
  std::string word, rest, answer;
  for (size_t k = first; k < lines.size() && !parse_command_line(lines[k], word, rest); ++k) {
    if (!match_prompt(lines[k], prompt, answer)) continue;
    char* end = nullptr;
    const long value = std::strtol(answer.c_str(), &end, 10);
    return end != answer.c_str() && *end == '\0' ? value : -1;
  }
  return -1;
}

// Whether the import starting at line `at` goes through GDAL; an answer
// that does not read counts as such.
bool gdal_import(const std::vector<std::string>& lines, size_t at) {
  const long file_type = answered_number(lines, at + 1, "VORN7 file type:");
  const long import_type = answered_number(lines, at + 1, "Import file type:");
  if (file_type < 0 || import_type < 0) return true;
  if (file_type == 1) return import_type == 9 || import_type == 12;
  if (file_type == 2) return import_type == 3 || import_type == 6;
  return false;
}

}  // namespace

bool script_needs_gdal_module(const std::vector<std::string>& lines) {
  std::string word, rest;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!parse_command_line(lines[k], word, rest)) continue;
    const std::string command = lower(word);
    if (command == "proj" || command == "exp") return true;
    if (command == "imp" && gdal_import(lines, k)) return true;
  }
  return false;
}

GdalModuleLoad::GdalModuleLoad(bool start) {
  if (!start) return;
  thread_ = std::thread([] {
    try {
      gdal_module();
    } catch (...) {
      // The command that needs the module reports why it cannot load.
    }
  });
}

GdalModuleLoad::~GdalModuleLoad() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vorn::host
