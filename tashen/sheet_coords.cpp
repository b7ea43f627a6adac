/*
 * Turns a sheet number into the sheet's ground box and tests that box against the area of
 * interest. The number becomes a quadrangle code, the code gives the base of its 1-degree block,
 * and each scale builds its corners from that base before they are projected to UTM. Every step
 * leaves its result in TashenState, overwriting the previous sheet's, so sheet_intersects answers
 * for the sheet whose coordinates were computed last.
 */
#include "tashen/sheet_coords.hpp"

#include <cctype>
#include <charconv>

#include "common/frame.hpp"
#include "common/sheet_geometry.hpp"
#include "geodesy/geodesy.hpp"
#include "tashen/catalogue.hpp"

namespace vorn::tashen {

namespace {

// Every sheet is projected in this one zone, even those west of 96 W, so that all boxes share one
// frame.
constexpr int16_t kZone = 15;
constexpr double kCellDegrees = 0.125;  // one 7.5-minute grid cell

// Catalogue numbers are four digits; anything else counts as 0.
int16_t number_value(std::string_view number) {
  int16_t n = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
  // Parsing stops at the first character that is no digit, so the end must be compared as well:
  // "01x1" would otherwise count as 1.
  if (error != std::errc() || end != number.data() + number.size()) return 0;
  return n;
}

bool whole_number(std::string_view text, int& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Characters of a code beyond its end read as blanks.
char code_char(const std::string& code, size_t index) {
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  return index < code.size()
             ? static_cast<char>(std::toupper(static_cast<unsigned char>(code[index])))
             : ' ';
}

std::string_view code_part(const std::string& code, size_t from, size_t count) {
  // substr throws when the start lies past the end; an empty part instead makes whole_number fail,
  // which leads to the numbered error.
  return from < code.size() ? std::string_view(code).substr(from, count) : std::string_view();
}

// Never returns: it either throws ImmediateExit itself or goes through fatal_stop. Number 4
// reports an unreadable latitude, 5 an unreadable longitude.
[[noreturn]] void coordinate_error(TashenState& state, int number, std::string_view routine,
                                   const std::string& code, bool stop_at_once) {
  state.console.line();
  state.console.line("Fatal Error #" + std::to_string(number) + " in " + std::string(routine) +
                     " for: " + code);
  if (stop_at_once) throw ImmediateExit{};
  fatal_stop();
}

// The code of the sheet with the base of its 1-degree block read from it.
std::string code_with_base(TashenState& state, std::string_view number, std::string_view routine,
                           bool stop_at_once) {
  std::string code = sheet_number_to_code(number_value(number));
  read_code_base(state, code, routine, stop_at_once);
  return code;
}

// Corners north-east, north-west, south-west, south-east.
void set_corners(TashenState& state, double north, double south, double east, double west) {
  state.sheet_corners = corners_of_cell(north, south, east, west);
  project_sheet_corners(state);
}

}  // namespace

void read_code_base(TashenState& state, const std::string& code, std::string_view routine,
                    bool stop_at_once) {
  int latitude = 0;
  if (!whole_number(code_part(code, 1, 2), latitude))
    coordinate_error(state, 4, routine, code, stop_at_once);
  state.base_latitude = latitude;
  int longitude = 0;
  if (!whole_number(code_part(code, 3, 3), longitude))
    coordinate_error(state, 5, routine, code, stop_at_once);
  // The code holds degrees west as a positive number, so "097" is stored as -97.
  state.base_longitude = -static_cast<double>(longitude);
}

void project_sheet_corners(TashenState& state) {
  // The corners are taken by reference because geo_to_utm fills in their easting and northing; the
  // box is built from those afterwards.
  for (Corner& corner : state.sheet_corners)
    geo_to_utm(kZone, corner.latitude, corner.longitude, corner.easting, corner.northing);
  state.sheet_box = box_of_corners(state.sheet_corners);
}

void get_024_coords(TashenState& state, std::string_view number) {
  std::string code = code_with_base(state, number, "get_024_coords", false);
  // Letter A to H: the cell's row in its block from the south; digit 1 to 8:
  // its column from the east.
  int row = code_char(code, 6) - 'A';
  // Number "0101" has code O49097C2, so row is 2 and column 1: latitude 49.25 to 49.375, longitude
  // -97.25 to -97.125.
  int column = code_char(code, 7) - '1';
  double north = state.base_latitude + (row + 1) * kCellDegrees;
  double south = state.base_latitude + row * kCellDegrees;
  double east = state.base_longitude + column * -kCellDegrees;
  double west = state.base_longitude + (column + 1) * -kCellDegrees;
  set_corners(state, north, south, east, west);
}

void get_100_coords(TashenState& state, std::string_view number) {
  std::string code = code_with_base(state, number, "get_100_coords", true);
  // Cells E to H lie in the north half of the block.
  char letter = code_char(code, 6);
  // "0302" gives O49097A1 and so 49.0 to 49.5; "0702" gives O48097E1 and so 48.5 to 49.0.
  bool north_half = letter >= 'E' && letter <= 'H';
  double south = state.base_latitude + (north_half ? 0.5 : 0.0);
  set_corners(state, south + 0.5, south, state.base_longitude, state.base_longitude - 1.0);
}

void get_250coords(TashenState& state, std::string_view number) {
  // Only the base stored in the state matters here, so the returned code is dropped. "0310" has
  // base 49, -96 and covers 49 to 50 N, 98 to 96 W.
  code_with_base(state, number, "get_250coords", false);
  set_corners(state, state.base_latitude + 1.0, state.base_latitude, state.base_longitude,
              state.base_longitude - 2.0);
}

// At most one branch runs; any other scale name leaves the previous corners and box standing.
void get_sheet_coords(TashenState& state, std::string_view number) {
  if (state.scale_name == "024K") get_024_coords(state, number);
  if (state.scale_name == "100K") get_100_coords(state, number);
  if (state.scale_name == "250K") get_250coords(state, number);
}

bool sheet_intersects(const TashenState& state) {
  const AoiExtent& area = state.aoi_extent;
  const SheetBox& box = state.sheet_box;
  // Both the easting and the northing ranges must meet; sharing only one leaves the sheet beside
  // the area.
  return ranges_meet<double>(area.x_min, area.x_max, box.west, box.east) &&
         ranges_meet<double>(area.y_min, area.y_max, box.south, box.north);
}

}  // namespace vorn::tashen
