#pragma once
// Where an uncompressed export keeps its cells, read back from the file's own
// header: the byte ranges of its strips (a TIFF) or of its rows (an Erdas LAN
// file), and the bytes that are not cells. A caller that writes the cells
// into those ranges itself relies on this layout, so anything it does not
// know for sure is refused.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorn::host {

struct ByteRange {
  uint64_t first = 0;
  uint64_t end = 0;  // one past the last byte
  bool operator==(const ByteRange&) const = default;
};

struct StripLayout {
  // Strip k holds rows k * rows_per_strip .. min(rows, (k + 1) * rows_per_strip)
  // - 1, row after row, at strips[k].first.
  int32_t rows_per_strip = 0;
  std::vector<ByteRange> strips;
  // The header, the directory and every value it keeps out of line.
  std::vector<ByteRange> structure;
};

// Reads `count` bytes of the file from `offset` into `out`; false when the
// file does not hold them.
using ReadBytes = std::function<bool(uint64_t offset, size_t count, uint8_t* out)>;

// A classic little-endian TIFF of one image, `columns` x `rows` cells of one
// 8-bit sample, uncompressed, in strips of whole rows, each strip exactly its
// rows' bytes, every strip within the file's `size` bytes and overlapping no
// other strip and no byte of the header, the directory or a value it holds
// out of line. nullopt for anything else.
std::optional<StripLayout> tiff_strip_layout(const ReadBytes& read, uint64_t size, int32_t rows,
                                             int32_t columns);

// An Erdas 7.4 LAN file ("HEAD74") of one 8-bit band of `columns` x `rows`
// cells: its rows follow the 128-byte header and end the file. One strip of
// all rows; nullopt for anything else.
std::optional<StripLayout> lan_row_layout(const ReadBytes& read, uint64_t size, int32_t rows,
                                          int32_t columns);

// True when no two of `ranges` share a byte (empty ranges share none).
bool disjoint(std::vector<ByteRange> ranges);

}  // namespace vorn::host
