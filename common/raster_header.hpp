#pragma once
// The start of a VORN raster file as the tools read it: 128 bytes, little-endian.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn {

struct RasterHeader {
  int16_t first_row = 0;
  int16_t last_row = 0;
  int16_t first_column = 0;
  int16_t last_column = 0;
  double top_y = 0;     // northing of the first row
  double bottom_y = 0;  // northing of the last row
  double left_x = 0;    // easting of the first column
  double right_x = 0;   // easting of the last column
};

inline constexpr size_t kRasterHeaderSize = 128;

// nullopt when the file cannot be opened for reading and writing; a file
// shorter than 128 bytes is disk read error 100.
std::optional<RasterHeader> read_raster_header(std::string_view name);

// Encodes/decodes the first 40 bytes (the rest of the 128 is the host's).
RasterHeader decode_raster_header(const unsigned char* bytes);
void encode_raster_header(const RasterHeader& header, unsigned char* bytes);

}  // namespace vorn
