/*
 * Turns a text file of fixed-column points into DGT records. import_points collects the column
 * layout and names from the dialogue, read_point_file checks the layout, parses the text line by
 * line and gathers the points and their bounding box, and write_dgt stores the result. An error in
 * any line throws before anything is written, so a bad input file yields no DGT file.
 */
#include "host/io/import_points.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <ostream>

#include "host/script/answers.hpp"
#include "host/store/coordinates.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"

namespace vorn::host {

namespace {

std::string read_text(std::string_view dos_name) {
  if (!file_readable(dos_name)) {
    throw CommandError("point data file " + std::string(dos_name) + " not found");
  }
  try {
    return read_whole_file(dos_name);
  } catch (const RuntimeError& e) {
    throw CommandError("point data file " + std::string(dos_name) +
                       " cannot be read: " + e.reason());
  }
}

// Columns count from 1 and include both ends: 5 to 12 becomes substr(4, 8). The range must have
// passed check_range and the line must reach its last column.
std::string_view field(std::string_view line, const ColumnRange& range) {
  return line.substr(static_cast<size_t>(range.first - 1),
                     static_cast<size_t>(range.last - range.first + 1));
}

// An optional range that starts at 0 is absent, and its end is then not looked at.
void check_range(const ColumnRange& range, std::string_view what, bool optional) {
  if (optional && range.first == 0) return;
  if (range.first < 1 || range.last < range.first) {
    throw CommandError(std::string(what) + " columns " + std::to_string(range.first) + " to " +
                       std::to_string(range.last) + " are not a column range");
  }
}

// Zero is let through because it means "none" for the ID; for X and Y check_range refuses it
// later.
int ask_column(CommandContext& ctx, std::string_view prompt) {
  const long long column = parse_integer(ctx.dialogue.ask(prompt), trimmed(prompt));
  if (column < 0 || column > std::numeric_limits<int>::max()) {
    throw CommandError(trimmed(prompt) + " " + std::to_string(column) + " is out of range");
  }
  return static_cast<int>(column);
}

}  // namespace

DgtFile read_point_file(std::string_view dos_name, const PointLayout& layout) {
  check_range(layout.x, "X coordinate", false);
  check_range(layout.y, "Y coordinate", false);
  check_range(layout.id, "ID", true);
  const std::string name(dos_name);
  const std::string text = read_text(dos_name);
  // The ID's end counts here even without an ID, so it has to be 0 then: a leftover 30 would
  // demand lines of 30 characters.
  const int width = std::max({layout.x.last, layout.y.last, layout.id.last});

  DgtFile file;
  // Starting from infinities lets the first point set all four bounds; a file without points
  // throws before they are returned.
  file.west = file.south = std::numeric_limits<double>::infinity();
  file.east = file.north = -std::numeric_limits<double>::infinity();
  bool have_previous = false;
  int32_t previous_id = 0;
  size_t start = 0;
  for (int line_number = 1; start < text.size(); ++line_number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines still count in line_number and do not break a line: equal IDs on both sides join
    // one record.
    if (trimmed(line).empty()) continue;
    if (line.size() < static_cast<size_t>(width)) {
      throw CommandError("point data file " + name + ": line " + std::to_string(line_number) +
                         " is shorter than column " + std::to_string(width));
    }
    const std::string where = "point data file " + name + ", line " + std::to_string(line_number);
    const double x = parse_real(field(line, layout.x), where + ": X coordinate");
    const double y = parse_real(field(line, layout.y), where + ": Y coordinate");
    check_coordinate(x, where, "X coordinate");
    check_coordinate(y, where, "Y coordinate");
    int32_t id = 0;
    if (layout.id.first != 0) {
      const long long value = parse_integer(field(line, layout.id), where + ": ID");
      if (value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max()) {
        throw CommandError(where + ": ID " + std::to_string(value) + " is out of range");
      }
      id = static_cast<int32_t>(value);
    }
    // Points only: a record for each point. Lines: a new record when the ID changes, so IDs 7, 7,
    // 9, 7 give three records of 2, 1 and 1 points. Without an ID column all points have ID 0 and
    // form one line.
    if (!layout.lines || !have_previous || id != previous_id) {
      DgtRecord record;
      record.label = id;
      file.records.push_back(std::move(record));
    }
    file.records.back().points.emplace_back(x, y);
    // Needed because previous_id starts at 0: a first point with ID 0 would otherwise look like a
    // continuation, with no record to join.
    have_previous = true;
    previous_id = id;
    file.west = std::min(file.west, x);
    file.south = std::min(file.south, y);
    file.east = std::max(file.east, x);
    file.north = std::max(file.north, y);
  }
  if (file.records.empty()) throw CommandError("point data file " + name + " holds no points");
  return file;
}

void import_points(CommandContext& ctx) {
  const std::string point_name = trimmed(ctx.dialogue.ask("Point data file: "));
  const std::string kind = trimmed(ctx.dialogue.ask("Points only or Lines and points: "));
  PointLayout layout;
  layout.x.first = ask_column(ctx, "X coordinate start column: ");
  layout.x.last = ask_column(ctx, "X coordinate end column: ");
  layout.y.first = ask_column(ctx, "Y coordinate start column: ");
  layout.y.last = ask_column(ctx, "Y coordinate end column: ");
  layout.id.first = ask_column(ctx, "ID start column (0 if none): ");
  std::string id_end;
  if (layout.id.first != 0) {
    layout.id.last = ask_column(ctx, "ID end column: ");
  } else if (ctx.dialogue.ask_optional("ID end column: ", id_end)) {
    layout.id.last = 0;  // no ID: its end column means nothing
  }
  const std::string table = trimmed(ctx.dialogue.ask("Class correspondence table: "));
  const std::string dgt_name = trimmed(ctx.dialogue.ask("DGT file: "));
  if (point_name.empty()) throw CommandError("no point data file named");
  if (dgt_name.empty()) throw CommandError("no DGT file named");
  // Only the first letter counts, in either case, so "lines" selects L. An empty answer becomes
  // NUL and is refused below.
  const char choice = kind.empty() ? '\0' : static_cast<char>(std::toupper(kind[0]));
  if (choice != 'L' && choice != 'P') {
    throw CommandError("\"" + kind + "\" is neither P (points only) nor L (lines and points)");
  }
  if (!table.empty()) {
    throw CommandError("class correspondence table " + table +
                       ": the import maps IDs to labels directly and takes no table");
  }
  layout.lines = choice == 'L';
  const DgtFile file = read_point_file(point_name, layout);
  write_dgt(dgt_name, file);
  // The record count serves for both words, since in points-only mode a record holds exactly one
  // point.
  ctx.log << "imp: " << dgt_name << " from " << point_name << ", " << file.records.size()
          << (layout.lines ? " lines\n" : " points\n");
}

}  // namespace vorn::host
