#pragma once
// The DGT file as the tools read and copy it (the layout: common/dgt_codec.hpp).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/dgt_codec.hpp"
#include "platform/file.hpp"

namespace vorn::dgt {

// Coordinate data is handled in pieces of at most this many bytes (500 entries).
inline constexpr size_t kDataChunk = 2000;

// The bytes of the record's entries, n × 4; a negative n, or one whose byte
// size leaves the 16-bit range, is the range-check error.
size_t data_size(const RecordHead& head);

// Where a relabelling copy reads from: a file, or bytes kept in memory.
class Source {
 public:
  virtual ~Source() = default;
  // Up to n bytes; fewer only at the end.
  virtual size_t read_some(void* buffer, size_t n) = 0;
};

class FileSource : public Source {
 public:
  explicit FileSource(File& file) : file_(file) {}
  size_t read_some(void* buffer, size_t n) override { return file_.read_some(buffer, n); }

 private:
  File& file_;
};

class BytesSource : public Source {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  size_t read_some(void* buffer, size_t n) override;

 private:
  std::string_view bytes_;
  size_t offset_ = 0;
};

// The relabelling copy of copy_boundary_dgt from any source into `target`;
// a source that ends inside the header or a record is disk read error 100.
void relabel_copy(Source& source, File& target, std::string_view source_name);
// The same copy from DGT bytes kept in memory into the file `target`.
void relabel_copy_bytes(std::string_view bytes, std::string_view target);

}  // namespace vorn::dgt
