/*
 * Converts DGT headers, record heads and coordinate entries between little-endian bytes and
 * numbers, in buffers the caller supplies and sizes. Reading a point takes get_entry and then
 * entry_metres for each of its two entries, with the box's west edge as origin for x and its south
 * edge for y. Writing goes back through metres_entry and put_entry.
 */
#include "common/dgt_codec.hpp"

#include <cmath>

#include "common/little_endian.hpp"

namespace vorn::dgt {

HeaderBox decode_box(const unsigned char* header) {
  return HeaderBox{le::get_double(header), le::get_double(header + 8), le::get_double(header + 16),
                   le::get_double(header + 24)};
}

void encode_box(const HeaderBox& box, unsigned char* header) {
  le::put_double(header, box.west);
  le::put_double(header + 8, box.south);
  le::put_double(header + 16, box.east);
  le::put_double(header + 24, box.north);
}

int32_t RecordHead::label() const { return le::get32(bytes); }

void RecordHead::set_label(int32_t value) { le::put32(bytes, value); }

std::array<uint8_t, kExtraSize> RecordHead::extra() const {
  std::array<uint8_t, kExtraSize> value{};
  for (size_t k = 0; k < kExtraSize; ++k) value[k] = bytes[kExtraOffset + k];
  return value;
}

void RecordHead::set_extra(const std::array<uint8_t, kExtraSize>& value) {
  for (size_t k = 0; k < kExtraSize; ++k) bytes[kExtraOffset + k] = value[k];
}

int16_t RecordHead::count() const { return le::get16(bytes + kCountOffset); }

void RecordHead::set_count(int16_t value) { le::put16(bytes + kCountOffset, value); }

int32_t get_entry(const unsigned char* at) { return le::get32(at); }

void put_entry(unsigned char* at, int32_t value) { le::put32(at, value); }

double entry_metres(int32_t entry, double origin) { return origin + entry / kUnitsPerMetre; }

std::optional<int32_t> metres_entry(double metres, double origin) {
  // Halves round away from zero. With origin 500000, 500012.34 m gives 1234, which entry_metres
  // turns back into 500012.34.
  const double units = std::round((metres - origin) * kUnitsPerMetre);
  // Checked while still a double, because converting a NaN or out-of-range value to int32_t is
  // undefined.
  if (!std::isfinite(units) || units < INT32_MIN || units > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(units);
}

}  // namespace vorn::dgt
