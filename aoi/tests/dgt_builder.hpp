#pragma once
// Hand-made DGT files for the tests: a header box, then records whose
// coordinate entries are arbitrary filler bytes.
#include <cstdint>
#include <cstring>
#include <string>

namespace vorn::test {

class DgtBuilder {
 public:
  DgtBuilder(double west, double south, double east, double north) {
    for (double v : {west, south, east, north}) put_double(v);
    for (int i = 32; i < 128; ++i) bytes_.push_back(static_cast<char>(i));  // uninterpreted rest
  }
  // A record head (label, the 8 bytes "EXTRA-08", count n) and n × 4 filler bytes.
  DgtBuilder& record(int32_t label, int16_t n, char fill = '\x5a') {
    head(label, n, "EXTRA-08");
    if (n > 0) bytes_.append(static_cast<size_t>(n) * 4, fill);
    return *this;
  }
  DgtBuilder& head(int32_t label, int16_t n, const char* extra) {
    put_le(static_cast<uint32_t>(label), 4);
    bytes_.append(extra, 8);
    put_le(static_cast<uint16_t>(n), 2);
    return *this;
  }
  DgtBuilder& raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  const std::string& str() const { return bytes_; }
  std::string header() const { return bytes_.substr(0, 128); }

 private:
  void put_le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  void put_double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_le(bits, 8);
  }
  std::string bytes_;
};

}  // namespace vorn::test
