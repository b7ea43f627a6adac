#pragma once
// The DGT vector file: a 128-byte header (west, south, east, north as
// little-endian doubles, then 96 bytes), then records of a 4-byte label, 8
// further bytes, a 2-byte count n and n 4-byte coordinate entries. A point is
// two entries, x then y, each a signed 32-bit number of centimetres from the
// header's west and south edges. A record with n = 0 is a label record; a
// polygon file is its line records closed into rings, labelled by its label.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::host {

struct DgtRecord {
  int32_t label = 0;
  std::array<uint8_t, 8> extra{};
  std::vector<std::pair<double, double>> points;  // (x, y) metres
};

struct DgtFile {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
  std::array<uint8_t, 96> rest{};
  std::vector<DgtRecord> records;
};

// Throws CommandError when the file is missing or malformed.
DgtFile read_dgt(std::string_view dos_name);
// The header box is written as given; points are encoded against it.
void write_dgt(std::string_view dos_name, const DgtFile& file);

}  // namespace vorn::host
