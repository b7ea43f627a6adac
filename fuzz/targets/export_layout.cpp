// The reading back of an export's own file before its cells are copied in
// (TIFF strips, Erdas LAN rows). The input: the raster's rows and columns
// (two 32-bit numbers, low byte first, 1 .. 32767 as they are), then the
// file. A layout given must lie within the file, its strips sharing no byte
// with one another or with the header and directory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/io/strip_layout.hpp"

using namespace vorn::host;

namespace {

int32_t side(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v == 0 ? 0 : (v - 1) % 32767) + 1;
}

void check(const std::optional<StripLayout>& layout, uint64_t size) {
  if (!layout) return;
  std::vector<ByteRange> all = layout->strips;
  if (!disjoint(all)) __builtin_trap();
  for (const ByteRange& s : layout->strips) {
    if (s.end > size || s.first >= s.end) __builtin_trap();
    for (const ByteRange& t : layout->structure)
      if (s.first < t.end && t.first < s.end) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const int32_t rows = side(data), columns = side(data + 4);
  const uint8_t* file = data + 8;
  const uint64_t length = size - 8;
  const ReadBytes read = [&](uint64_t offset, size_t count, uint8_t* out) {
    if (offset > length || count > length - offset) return false;
    std::memcpy(out, file + offset, count);
    return true;
  };
  check(tiff_strip_layout(read, length, rows, columns), length);
  check(lan_row_layout(read, length, rows, columns), length);
  return 0;
}
