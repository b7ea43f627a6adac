#include "common/raster_header.hpp"

#include <cstring>

#include "platform/file.hpp"

namespace vorn {

namespace {

int16_t get16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

double get_double(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void put16(unsigned char* p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<unsigned char>(u & 0xff);
  p[1] = static_cast<unsigned char>(u >> 8);
}

void put_double(unsigned char* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xff);
}

}  // namespace

RasterHeader decode_raster_header(const unsigned char* b) {
  RasterHeader h;
  h.first_row = get16(b);
  h.last_row = get16(b + 2);
  h.first_column = get16(b + 4);
  h.last_column = get16(b + 6);
  h.top_y = get_double(b + 8);
  h.bottom_y = get_double(b + 16);
  h.left_x = get_double(b + 24);
  h.right_x = get_double(b + 32);
  return h;
}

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
  auto file = File::try_open(name, File::Mode::read_write);
  if (!file) return std::nullopt;
  unsigned char block[kRasterHeaderSize];
  file->read_exact(block, sizeof block);
  file->close();
  return decode_raster_header(block);
}

}  // namespace vorn
