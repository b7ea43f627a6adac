/*
 * Translates the raster header between bytes and a struct, and reads it from a file by name.
 */
#include "common/raster_header.hpp"

#include "common/little_endian.hpp"
#include "platform/file.hpp"

namespace vorn {

using le::get16;
using le::get_double;
using le::put16;
using le::put_double;

RasterHeader decode_raster_header(const unsigned char* b) {
  RasterHeader h;
  h.first_row = get16(b);
  h.last_row = get16(b + 2);
  h.first_column = get16(b + 4);
  h.last_column = get16(b + 6);
  // The four 16-bit fields fill bytes 0 to 7, so the doubles start at 8 and end at 39.
  h.top_y = get_double(b + 8);
  h.bottom_y = get_double(b + 16);
  h.left_x = get_double(b + 24);
  h.right_x = get_double(b + 32);
  return h;
}

// Bytes from 40 on are not touched, so a caller changing an existing header keeps them by passing
// the block it read.
void encode_raster_header(const RasterHeader& h, unsigned char* b) {
  put16(b, h.first_row);
  put16(b + 2, h.last_row);
  put16(b + 4, h.first_column);
  put16(b + 6, h.last_column);
  put_double(b + 8, h.top_y);
  put_double(b + 16, h.bottom_y);
  put_double(b + 24, h.left_x);
  put_double(b + 32, h.right_x);
}

std::optional<RasterHeader> read_raster_header(std::string_view name) {
  // Opened for writing too, though only read here, so a file without write permission also gives
  // nullopt.
  auto file = File::try_open(name, File::Mode::read_write);
  if (!file) return std::nullopt;
  unsigned char block[kRasterHeaderSize];
  file->read_exact(block, sizeof block);
  file->close();
  return decode_raster_header(block);
}

}  // namespace vorn
