// Which scripts need the GDAL module, and its load ahead of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/commands/gdal_module.hpp"
#include "host/commands/proj_module.hpp"
#include "host/commands/shape_module.hpp"
#include "host/script/answers.hpp"
#include "host/script/script_dialogue.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// The answer to `prompt` among the command's lines from `first` on, or false
// when it is not answered.
bool answered(const std::vector<std::string>& lines, size_t first, const char* prompt,
              std::string& answer) {
  std::string word, rest;
  for (size_t k = first; k < lines.size() && !parse_command_line(lines[k], word, rest); ++k) {
    if (match_prompt(lines[k], prompt, answer)) return true;
  }
  return false;
}

// The whole number answered to `prompt`, or -1 when it is not answered so.
long answered_number(const std::vector<std::string>& lines, size_t first, const char* prompt) {
  std::string answer;
  if (!answered(lines, first, prompt, answer)) return -1;
  char* end = nullptr;
  const long value = std::strtol(answer.c_str(), &end, 10);
  return end != answer.c_str() && *end == '\0' ? value : -1;
}

// The module a command needs.
enum class Reader { none, gdal, shapefile, proj };

// Who reads the file of the import starting at line `at`: a shapefile import
// needs GDAL only for a shapefile the engine cannot read itself (told when it
// is read), or when it names a DXF drawing; an answer that does not read
// counts as GDAL's.
Reader import_reader(const std::vector<std::string>& lines, size_t at) {
  const long file_type = answered_number(lines, at + 1, "VORN7 file type:");
  const long import_type = answered_number(lines, at + 1, "Import file type:");
  if (file_type < 0 || import_type < 0) return Reader::gdal;
  if (file_type == 1 && import_type == 9) {
    std::string name;
    if (!answered(lines, at + 1, "Shape file:", name) &&
        !answered(lines, at + 1, "Shape (polygon) file:", name)) {
      return Reader::gdal;
    }
    return upper(trimmed(name)).ends_with(".DXF") ? Reader::gdal : Reader::shapefile;
  }
  if (file_type == 2 && import_type == 6) return Reader::shapefile;
  if (file_type == 1) return import_type == 12 ? Reader::gdal : Reader::none;
  if (file_type == 2) return import_type == 3 ? Reader::gdal : Reader::none;
  return Reader::none;
}

bool script_has(const std::vector<std::string>& lines, Reader reader) {
  std::string word, rest;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!parse_command_line(lines[k], word, rest)) continue;
    const std::string command = upper(word);
    if (reader == Reader::gdal && command == "EXP") return true;
    if (reader == Reader::proj && command == "PROJ") return true;
    if (command == "IMP" && import_reader(lines, k) == reader) return true;
  }
  return false;
}

}  // namespace

bool script_needs_gdal_module(const std::vector<std::string>& lines) {
  return script_has(lines, Reader::gdal);
}

bool script_needs_shape_module(const std::vector<std::string>& lines) {
  return script_has(lines, Reader::shapefile);
}

bool script_needs_proj_module(const std::vector<std::string>& lines) {
  return script_has(lines, Reader::proj);
}

GdalModuleLoad::GdalModuleLoad(const std::vector<std::string>& lines) {
  const bool gdal = script_needs_gdal_module(lines);
  const bool shape = script_needs_shape_module(lines);
  const bool proj = script_needs_proj_module(lines);
  if (!gdal && !shape && !proj) return;
  // The shapefile module first: it is small, and a boundary import is often
  // the first command. GDAL before PROJ, which GDAL loads anyway, so that a
  // script needing both has GDAL's imports ready as early as it can.
  thread_ = std::thread([gdal, shape, proj] {
    if (shape) shape_module();
    // The command that needs a module reports why it cannot load.
    if (gdal) {
      try {
        gdal_module();
      } catch (...) {
      }
    }
    if (proj) {
      try {
        proj_module();
      } catch (...) {
      }
    }
  });
}

GdalModuleLoad::~GdalModuleLoad() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vorn::host
