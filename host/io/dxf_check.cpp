#include "host/io/dxf_check.hpp"

#include <cctype>
#include <string>

#include "host/script/command.hpp"
#include "host/script/script_dialogue.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"

namespace vorn::host {

namespace {

constexpr size_t kLongestCode = 6;  // group codes run from -5 to 1071
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

bool is_group_code(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  if (!line.empty() && line.front() == '-') line.remove_prefix(1);
  if (line.empty() || line.size() > kLongestCode) return false;
  for (char c : line) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

void check_dxf_pairs(std::string_view dos_name) {
  const std::string name(dos_name);
  if (!file_readable(dos_name)) throw CommandError("DXF " + name + " not found");
  std::string text;
  try {
    text = read_whole_file(dos_name);
  } catch (const RuntimeError& e) {
    throw CommandError("DXF " + name + " cannot be read: " + e.reason());
  }
  if (text.starts_with(kBinarySentinel)) return;  // binary DXF: no lines to pair
  if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    throw CommandError("DXF " + name + ": byte " + std::to_string(nul + 1) +
                       " is a NUL character, which a DXF drawing in text never holds");
  }
  const std::vector<std::string> lines = split_script_lines(text);
  size_t count = lines.size();
  // A drawing may end in a line end or in blank lines after its EOF.
  while (count > 0 && lines[count - 1].find_first_not_of(" \t\r\x1a") == std::string::npos) --count;
  // Nothing but blank lines: GDAL's reader takes the first empty line as a
  // group code and never returns on some of them.
  if (count == 0) throw CommandError("DXF " + name + " holds no drawing, only blank lines");
  for (size_t i = 0; i < count; i += 2) {
    if (!is_group_code(lines[i])) {
      throw CommandError("DXF " + name + ": line " + std::to_string(i + 1) + " " +
                         quote_line(lines[i]) + " is not a group code");
    }
    if (i + 1 == count) {
      throw CommandError("DXF " + name + " ends after the group code on line " +
                         std::to_string(i + 1));
    }
  }
}

}  // namespace vorn::host
