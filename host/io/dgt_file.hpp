#pragma once
// The DGT vector file as the engine reads and writes it, whole (its layout:
// common/dgt_codec.hpp). A polygon file is its line records closed into
// rings, labelled by its label record.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dgt_codec.hpp"

namespace vorn::host {

struct DgtRecord {
  int32_t label = 0;
  std::array<uint8_t, dgt::kExtraSize> extra{};
  std::vector<std::pair<double, double>> points;  // (x, y) metres
};

struct DgtFile {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
  std::array<uint8_t, dgt::kHeaderSize - dgt::kBoxSize> rest{};
  std::vector<DgtRecord> records;
};

// Throws CommandError when the file is missing or malformed.
DgtFile read_dgt(std::string_view dos_name);
// The header box is written as given; points are encoded against it.
void write_dgt(std::string_view dos_name, const DgtFile& file);

}  // namespace vorn::host
