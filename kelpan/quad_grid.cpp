#include "kelpan/quad_grid.hpp"

#include "common/arguments.hpp"
#include "common/frame.hpp"
#include "common/sheet_geometry.hpp"
#include "geodesy/geodesy.hpp"

namespace vorn::kelpan {

namespace {

// One quad is 1/8 degree in latitude and longitude.
constexpr double kQuadDegrees = 0.125;
constexpr int16_t kEnvelopeZone = 15;

// Characters [first, first + count) of `name` (1-based), as far as they exist.
std::string_view characters(std::string_view name, int first, int count) {
  if (first < 1 || static_cast<size_t>(first) > name.size()) return {};
  return name.substr(static_cast<size_t>(first - 1), static_cast<size_t>(count));
}

int32_t read_name_number(KelpanState& state, const std::string& name, int first, int count,
                         const char* error) {
  std::optional<int32_t> value = parse_int32(characters(name, first, count));
  if (!value) fatal_message(state, std::string(error) + name);
  return *value;
}

}  // namespace

std::string quad_id(int row, int column) {
  std::string digits = std::to_string(row * 100 + column);
  return row < 10 ? "0" + digits : digits;
}

std::string quad_file_base(int16_t quad_number) {
  // Integer division truncates toward zero, as the grid arithmetic was defined.
  const int row = quad_number / 100;
  const int column = quad_number % 100;
  const int block_latitude = 49 - (row + 4) / 8;
  const int block_longitude = 97 - (column + 5) / 8;
  const int a = (row + 4) % 8;     // 0: the block's northern row
  const int b = (column + 5) % 8;  // 0: the block's western column
  const int cell = a * 8 + b + 1;
  return "O" + std::to_string(block_latitude) + "0" + std::to_string(block_longitude) +
         (cell < 10 ? "0" : "") + std::to_string(cell);
}

int16_t quad_number(std::string_view quad_id_text) { return parse_int16(quad_id_text).value_or(0); }

void get_coords(KelpanState& state, std::string_view quad_id_text) {
  const std::string name = quad_file_base(quad_number(quad_id_text));
  const int32_t block_latitude =
      read_name_number(state, name, 2, 2, "Fatal Error #4 in get_coords for: ");
  const int32_t block_longitude =
      read_name_number(state, name, 4, 3, "Fatal Error #5 in get_coords for: ");
  const int32_t block_cell =
      read_name_number(state, name, 7, 2, "Fatal Error #6 in get_coords for: ");

  const int32_t r = 7 - (block_cell - 1) / 8;  // 0: the block's southern row
  int32_t c = 8 - block_cell % 8;              // 0: the block's eastern column
  if (c == 8) c = 0;
  const double north = block_latitude + (r + 1) * kQuadDegrees;
  const double south = block_latitude + r * kQuadDegrees;
  const double east = -block_longitude - c * kQuadDegrees;
  const double west = -block_longitude - (c + 1) * kQuadDegrees;

  SheetCorners& corners = state.quad_corners;
  corners = corners_of_cell(north, south, east, west);
  // Every quad is placed in zone 15, whatever zone it really lies in.
  for (Corner& corner : corners)
    geo_to_utm(kEnvelopeZone, corner.latitude, corner.longitude, corner.easting, corner.northing);
  const SheetBox box = box_of_corners(corners);
  state.quad_envelope = {box.west, box.east, box.south, box.north};
}

int16_t utm_zone_of_name(RunState& state, std::string_view name) {
  // The last "." rather than the first, so that a directory holding a "."
  // ("..\DOQ") does not move the digits read.
  size_t dot = name.rfind('.');
  const size_t p = dot == std::string_view::npos || dot + 1 >= name.size() ? name.size() : dot + 1;
  const long long start = static_cast<long long>(p) - 5;
  std::optional<int32_t> lon100;
  if (start >= 1) lon100 = parse_int32(name.substr(static_cast<size_t>(start - 1), 3));
  if (!lon100) {
    state.console.line();
    state.console.line("Fatal Error determining zone for: " + std::string(name) +
                       " where lon100=0");
    fatal_stop();
  }
  if (*lon100 > 95) return 14;
  if (*lon100 > 89) return 15;
  return 16;
}

}  // namespace vorn::kelpan
