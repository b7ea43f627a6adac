/*
 * Copies a DGT record by record so that its polygon labels all become 1, the value the clip asks
 * for. The header and the records with coordinates pass through unchanged; only records without
 * entries, which carry the labels, are altered or dropped. One loop serves both a file and bytes
 * kept in memory, through the Source interface.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "aoi/clip.hpp"
#include "aoi/dgt_record.hpp"
#include "platform/errors.hpp"

namespace vorn {

namespace dgt {

// With 4-byte entries, 8191 entries (32764 bytes) pass and 8192 (32768 bytes) are refused.
size_t data_size(const RecordHead& head) {
  const int n = head.count();
  if (n < 0 || n * static_cast<int>(kEntrySize) > INT16_MAX)
    throw RuntimeError(kRangeCheck, "range check error: DGT record count " + std::to_string(n));
  return static_cast<size_t>(n) * kEntrySize;
}

// The offset never passes the size, so the subtraction cannot wrap; at the end this returns 0, as
// relabel_copy expects.
size_t BytesSource::read_some(void* buffer, size_t n) {
  size_t take = std::min(n, bytes_.size() - offset_);
  std::memcpy(buffer, bytes_.data() + offset_, take);
  offset_ += take;
  return take;
}

namespace {

// For parts that must be complete; relabel_copy reads record heads without it because no bytes
// there is the normal end.
void read_fully(Source& source, void* buffer, size_t n, std::string_view name) {
  if (source.read_some(buffer, n) != n)
    throw RuntimeError(kDiskReadError, "disk read error in " + std::string(name));
}

RecordHead label_head(int32_t label) {
  RecordHead head;
  head.set_label(label);
  return head;
}

}  // namespace

// Records (2, 6 entries) and (7, none) come out as (2, 6 entries) and (1, none): the first keeps
// its 2 because it has data.
void relabel_copy(Source& source, File& target, std::string_view source_name) {
  std::array<unsigned char, kDataChunk> buffer{};
  read_fully(source, buffer.data(), kHeaderSize, source_name);
  target.write(buffer.data(), kHeaderSize);
  bool label_seen = false;
  for (;;) {
    RecordHead head;
    size_t got = source.read_some(head.bytes, kRecordHeadSize);
    // Only an end exactly between two records is accepted; read_dgt_extent, by contrast, also
    // stops quietly at a cut record.
    if (got == 0) break;
    if (got != kRecordHeadSize)
      throw RuntimeError(kDiskReadError, "disk read error in " + std::string(source_name));
    size_t remaining = data_size(head);
    if (remaining == 0) {
      if (head.label() == 0) continue;  // an empty label carries nothing
      head.set_label(1);
      label_seen = true;
    }
    target.write(head.bytes, kRecordHeadSize);
    // Long records are copied whole, a chunk at a time.
    while (remaining > 0) {
      // A record of 3000 bytes goes through as 2000 and then 1000.
      size_t piece = std::min(remaining, buffer.size());
      read_fully(source, buffer.data(), piece, source_name);
      target.write(buffer.data(), piece);
      remaining -= piece;
    }
  }
  if (!label_seen) {
    // The polygon needs label 1 for "Clip value: 1"; a zero label closes it.
    target.write(label_head(1).bytes, kRecordHeadSize);
    target.write(label_head(0).bytes, kRecordHeadSize);
  }
}

// Bytes have no file name, so read errors speak of "boundary DGT" instead.
void relabel_copy_bytes(std::string_view bytes, std::string_view target) {
  BytesSource source(bytes);
  File out = File::open(target, File::Mode::create);
  relabel_copy(source, out, "boundary DGT");
  out.close();
}

}  // namespace dgt

void copy_boundary_dgt(std::string_view source, std::string_view target) {
  File in = File::open(source, File::Mode::read);
  File out = File::open(target, File::Mode::create);
  dgt::FileSource from(in);
  dgt::relabel_copy(from, out, source);
  out.close();
  in.close();
}

}  // namespace vorn
