#pragma once
// The DGT vector file, as the tools and the engine both read and write it: a
// 128-byte header (west, south, east, north as doubles, then 96 further
// bytes), then records of a 14-byte head (a 4-byte label, 8 further bytes, a
// 2-byte entry count n) and n 4-byte coordinate entries. A point is two
// entries, x then y, each a signed 32-bit number of centimetres from the
// header's west and south edges; a record with n = 0 is a label record.
// Little-endian throughout. Only the layout lives here: what a reader makes
// of a file cut short or of an odd count is its own policy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorn::dgt {

inline constexpr size_t kHeaderSize = 128;
inline constexpr size_t kBoxSize = 32;  // the four edges; the rest of the header follows
inline constexpr size_t kRecordHeadSize = 14;
inline constexpr size_t kExtraOffset = 4;
inline constexpr size_t kExtraSize = 8;
inline constexpr size_t kCountOffset = 12;
inline constexpr size_t kEntrySize = 4;
inline constexpr double kUnitsPerMetre = 100.0;  // entries are whole centimetres

struct HeaderBox {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

// The edges from the first kBoxSize bytes of a header, and back.
HeaderBox decode_box(const unsigned char* header);
void encode_box(const HeaderBox& box, unsigned char* header);

struct RecordHead {
  unsigned char bytes[kRecordHeadSize] = {};

  int32_t label() const;
  void set_label(int32_t value);
  std::array<uint8_t, kExtraSize> extra() const;
  void set_extra(const std::array<uint8_t, kExtraSize>& value);
  int16_t count() const;  // entries, two per point
  void set_count(int16_t value);
};

// The entry at `at`, and back.
int32_t get_entry(const unsigned char* at);
void put_entry(unsigned char* at, int32_t value);

// Metres of the entry counted from the header edge `origin`.
double entry_metres(int32_t entry, double origin);
// The entry of `metres` from `origin`, to the nearest centimetre; nullopt
// when that is not finite or leaves the 32-bit range.
std::optional<int32_t> metres_entry(double metres, double origin);

}  // namespace vorn::dgt
