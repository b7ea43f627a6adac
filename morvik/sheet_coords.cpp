/*
 * Turns a sheet name into the ground it covers and tests that against the area. decode_sheet_name
 * reads block, row and column out of fixed character positions, cell_corners converts them to
 * degrees and metres, and get_coords stores the outcome in the run state. That state describes one
 * sheet at a time, so sheet_intersects has to follow the get_coords call for the sheet in
 * question.
 */
#include "morvik/sheet_coords.hpp"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "common/frame.hpp"
#include "geodesy/geodesy.hpp"

namespace vorn::morvik {

namespace {

// A field of the name as a real number: leading blanks, an optional sign,
// digits, an optional point with further digits; nothing after it.
std::optional<double> read_real(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  std::string_view text = field.substr(i);
  size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  size_t digits_start = p;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
  if (p == digits_start) return std::nullopt;
  if (p < text.size() && text[p] == '.') {
    size_t fraction_start = ++p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
    if (p == fraction_start) return std::nullopt;
  }
  if (p != text.size()) return std::nullopt;
  // std::from_chars does not accept a leading plus sign, so it is dropped here. The scan above has
  // already proved the rest to be a plain number.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Character `position` (1-based) of the name; a blank past its end.
char character(std::string_view name, size_t position) {
  return position <= name.size() ? name[position - 1] : ' ';
}

// The test keeps substr from throwing on a short name; the empty field that results is then
// refused by read_real.
std::string_view field(std::string_view name, size_t first, size_t count) {
  if (first > name.size()) return {};
  return name.substr(first - 1, count);
}

}  // namespace

SheetCell decode_sheet_name(std::string_view name) {
  SheetCell cell;
  std::optional<double> latitude = read_real(field(name, 2, 2));
  if (!latitude) {
    cell.error = 4;
    return cell;
  }
  std::optional<double> longitude = read_real(field(name, 4, 3));
  if (!longitude) {
    cell.error = 5;
    return cell;
  }
  cell.block_latitude = *latitude;
  cell.block_longitude = *longitude;
  // The longitude is the block's east edge. Block 95 reaches from 95 to 96 degrees west and so is
  // still zone 15, while block 89 ends at 90 degrees and belongs to zone 16.
  cell.zone = cell.block_longitude > 95 ? 14 : cell.block_longitude > 89 ? 15 : 16;
  unsigned char row_char = static_cast<unsigned char>(character(name, 7));
  cell.row = std::toupper(row_char) - 'A';
  char column_char = character(name, 8);
  int column_value = std::isdigit(static_cast<unsigned char>(column_char)) ? column_char - '0' : 0;
  cell.column = column_value - 1;
  return cell;
}

// For O44093H8 row and column are both 7, which gives latitudes 44.875 to 45 and longitudes
// -93.875 to -94. West longitudes are negative here, so a higher column moves further west.
SheetCorners cell_corners(const SheetCell& cell) {
  double east = -cell.block_longitude;
  double north_lat = cell.block_latitude + (cell.row + 1) * kCellDegrees;
  double south_lat = cell.block_latitude + cell.row * kCellDegrees;
  double east_lon = east - cell.column * kCellDegrees;
  double west_lon = east - (cell.column + 1) * kCellDegrees;
  SheetCorners corners = corners_of_cell(north_lat, south_lat, east_lon, west_lon);
  for (Corner& c : corners) geo_to_utm_nad27(c.latitude, c.longitude, c.easting, c.northing);
  return corners;
}

void get_coords(MorvikState& state, std::string_view name) {
  state.console.line("Determining quardinates for: " + std::string(name));
  SheetCell cell = decode_sheet_name(name);
  if (cell.error != 0)
    fatal_message(state, "Fatal Error #" + std::to_string(cell.error) +
                             " in get_coords for: " + std::string(name));
  state.sheet_zone = cell.zone;
  state.sheet_corners = cell_corners(cell);
  state.sheet_box = box_of_corners(state.sheet_corners);
}

bool sheet_intersects(const RunState& state) {
  const AoiExtent& a = state.aoi_extent;
  const SheetBox& b = state.sheet_box;
  return ranges_meet<double>(a.x_min, a.x_max, b.west, b.east) &&
         ranges_meet<double>(a.y_min, a.y_max, b.south, b.north);
}

}  // namespace vorn::morvik
