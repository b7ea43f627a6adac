/*
 * Compares the extent a raster's header gives in coordinates with the one its rows and columns
 * give, and writes a head block where they differ. The header is read from the file when the
 * function is called, so the raster must exist by then. The top left corner is kept as the fixed
 * point, and the bottom and right edges are recomputed from the cell counts.
 */
#include "hostblocks/size_check.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "common/raster_header.hpp"
#include "platform/checked.hpp"

namespace vorn {

bool usable_header_coordinates(const RasterHeader& header) {
  for (double v : {header.top_y, header.bottom_y, header.left_x, header.right_x}) {
    // The isfinite test is needed for NaN, which compares false with the limit and would pass the
    // second test.
    if (!std::isfinite(v) || std::fabs(v) > kMaxHeaderCoordinate) return false;
  }
  return true;
}

void require_usable_coordinates(RunState& state, const RasterHeader& header, std::string_view name,
                                std::string_view fatal_text) {
  if (usable_header_coordinates(header)) return;
  fatal_message(state, std::string(fatal_text) + ": the header of VORN file=" + std::string(name) +
                           " holds a coordinate that is not a number or beyond 1e9 m");
}

void verify_file_size(RunState& state, std::string_view name) {
  std::optional<RasterHeader> header = read_raster_header(name);
  if (!header)
    fatal_message(state, "Fatal Error in verify_file_size for VORN file=" + std::string(name));
  // Comes before any rounding, so that only finite, bounded values are turned into whole numbers.
  require_usable_coordinates(state, *header, name, "Fatal Error in verify_file_size");
  const double north = header->top_y;
  const double south = header->bottom_y;
  const double west = header->left_x;
  const double east = header->right_x;
  // Row and column spans and their extents in metres are 32-bit: an output
  // more than 32,767 m high or wide is a valid request.
  const int32_t rows = int32_t{header->last_row} - header->first_row;
  // Last minus first without adding one, because the coordinates are those of cell centres:
  // columns 1 to 501 at 10 m span 500 steps, 5000 m.
  const int32_t columns = int32_t{header->last_column} - header->first_column;
  const auto cell = static_cast<int32_t>(state.cell_size);
  // The product of span and cell size can exceed 32 bits even though each factor fits, hence the
  // checked multiplication.
  const int32_t height = checked_mul(rows, cell);
  const int32_t width = checked_mul(columns, cell);
  const long long measured_height = round_half_even(north - south);
  const long long measured_width = round_half_even(east - west);
  // Both extents are compared in whole metres, so a small fraction does no harm: a measured 5000.5
  // rounds to 5000 and agrees with 500 steps of 10 m.
  if (measured_height == height && measured_width == width) return;

  Console& c = state.console;
  c.line(fixed(north, 8, 1) + " " + fixed(south, 8, 1) + " " + fixed(east, 8, 1) + " " +
         fixed(west, 8, 1));
  c.line(int_field(measured_height, 8) + " " + int_field(height, 8));
  c.line(int_field(measured_width, 8) + " " + int_field(width, 8));

  // The edges are built from the rounded corner: top 5010000 with height 5000 gives a last row at
  // 5005000, so the new extent matches exactly.
  const long long top = round_half_even(north);
  const long long left = round_half_even(west);
  script_line(state, "Command: head");
  script_line(state, "File: " + std::string(name));
  script_line(state, "First row = 1 : 1");
  script_line(state, "First column = 1 : 1");
  script_line(state, "Alternate first row =      : " + int_field(top));
  script_line(state, "Alternate last row =       : " + int_field(top - height));
  script_line(state, "Alternate first column =   : " + int_field(left));
  script_line(state, "Alternate last column =    : " + int_field(left + width));
  script_line(state, "Cell area: ");
  script_line(state, "Description: This is done so the align does not fail");
  script_line(state, "Offsite:");
}

void verify_all_file_sizes(RunState& state) {
  // The i > 0 test stops the loop when the 16-bit counter wraps after 32767.
  for (int16_t i = 1; i <= state.sheet_count && i > 0; ++i)
    verify_file_size(state, temp_raster_name(i));
}

}  // namespace vorn
