/*
 * Works out where the pixel bytes of an uncompressed 8-bit, one-band raster lie in its file, so
 * that they can be overwritten in place. The TIFF path reads the header and the single directory,
 * gathers the fields by tag, checks that they describe the expected raster, and turns the strip
 * fields into byte ranges. The LAN path needs only its fixed header, as the pixels follow it in
 * one block. Both go through the caller's read function and return nothing when the file differs
 * from the plain form. A layout lists pixel ranges as strips and the header and metadata ranges as
 * structure, and the two share no byte.
 */
#include "host/io/strip_layout.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "common/little_endian.hpp"

namespace vorn::host {

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(le::get16(p)); }
uint32_t u32(const uint8_t* p) { return static_cast<uint32_t>(le::get32(p)); }

// Bytes of one value of a classic TIFF field type; 0 for types it does not
// have (BigTIFF's among them).
uint64_t type_bytes(uint16_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
      return 8;
    default:
      return 0;
  }
}

// One directory entry. Its last four bytes hold either the values themselves or the offset of
// them, and out_of_line tells which of the two members to use.
struct Field {
  uint16_t type = 0;
  uint32_t count = 0;
  std::array<uint8_t, 4> inline_value{};
  uint64_t offset = 0;  // of values kept out of line
  bool out_of_line = false;
};

// Field tags of the TIFF format. The four tile tags and kExtraSamples are looked up only to refuse
// a file that has them.
constexpr uint16_t kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258, kCompression = 259,
                   kStripOffsets = 273, kSamplesPerPixel = 277, kRowsPerStrip = 278,
                   kStripByteCounts = 279, kPlanarConfiguration = 284, kPredictor = 317,
                   kTileWidth = 322, kTileLength = 323, kTileOffsets = 324, kTileByteCounts = 325,
                   kExtraSamples = 338;

// The unsigned whole values of a SHORT or LONG field; nullopt for other types
// or values the file does not hold.
std::optional<std::vector<uint64_t>> numbers(const Field& f, const ReadBytes& read) {
  if (f.type != 3 && f.type != 4) return std::nullopt;
  const size_t width = f.type == 3 ? 2 : 4;
  // For an out-of-line field the caller has already checked that the values fit in the file, so a
  // huge count cannot ask for more memory than the file's own size.
  std::vector<uint8_t> bytes(static_cast<size_t>(f.count) * width);
  if (bytes.empty()) return std::vector<uint64_t>();
  if (f.out_of_line) {
    if (!read(f.offset, bytes.size(), bytes.data())) return std::nullopt;
  } else {
    // At most four bytes are copied here, one LONG or two SHORTs, because anything longer was
    // marked out of line.
    std::memcpy(bytes.data(), f.inline_value.data(), bytes.size());
  }
  std::vector<uint64_t> out(f.count);
  for (size_t k = 0; k < out.size(); ++k)
    out[k] = width == 2 ? u16(&bytes[k * 2]) : u32(&bytes[k * 4]);
  return out;
}

// The single value of a field, `fallback` when the file has no such field;
// nullopt when it has one that is not one whole number.
std::optional<uint64_t> single(const std::map<uint16_t, Field>& fields, uint16_t tag,
                               const ReadBytes& read, std::optional<uint64_t> fallback) {
  auto it = fields.find(tag);
  if (it == fields.end()) return fallback;
  // A field with several values is refused and not read by its first one, as with the bits per
  // sample of a three-band image.
  if (it->second.count != 1) return std::nullopt;
  auto values = numbers(it->second, read);
  if (!values) return std::nullopt;
  return (*values)[0];
}

}  // namespace

bool disjoint(std::vector<ByteRange> ranges) {
  // Empty ranges share no byte with anything, yet one inside another range would fail the
  // comparison below. Once sorted by start, comparing neighbours is enough: if each begins at or
  // after the end of the one before, the ends ascend too. Ranges that touch, such as [0, 8) and
  // [8, 20), pass.
  std::erase_if(ranges, [](const ByteRange& r) { return r.end <= r.first; });
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
  for (size_t k = 1; k < ranges.size(); ++k)
    if (ranges[k].first < ranges[k - 1].end) return false;
  return true;
}

std::optional<StripLayout> tiff_strip_layout(const ReadBytes& read, uint64_t size, int32_t rows,
                                             int32_t columns) {
  if (rows <= 0 || columns <= 0) return std::nullopt;
  uint8_t header[8];
  if (size < 8 || !read(0, 8, header)) return std::nullopt;
  // Only little-endian files ("II") are accepted, which is why every later number is read with the
  // little-endian helpers.
  if (header[0] != 'I' || header[1] != 'I' || u16(header + 2) != 42) return std::nullopt;
  const uint64_t directory = u32(header + 4);
  uint8_t count_bytes[2];
  if (directory < 8 || directory + 2 > size || !read(directory, 2, count_bytes))
    return std::nullopt;
  const uint16_t entries = u16(count_bytes);
  // A 2-byte count, 12 bytes an entry and a 4-byte link to the next directory: 10 entries take 126
  // bytes. The sum is done in 64 bits, so adding it to the offset cannot wrap.
  const uint64_t directory_bytes = 2 + 12 * uint64_t{entries} + 4;
  if (entries == 0 || directory + directory_bytes > size) return std::nullopt;
  // The table starts after the count, so entry e is at 12 * e and the link follows the last entry,
  // at byte 120 when there are 10.
  std::vector<uint8_t> table(static_cast<size_t>(directory_bytes - 2));
  if (!read(directory + 2, table.size(), table.data())) return std::nullopt;
  // One image: no directory after this one.
  if (u32(&table[12 * size_t{entries}]) != 0) return std::nullopt;

  StripLayout layout;
  // The bytes the strips must stay clear of: the header and the directory, joined below by each
  // block of out-of-line values.
  layout.structure = {{0, 8}, {directory, directory + directory_bytes}};
  std::map<uint16_t, Field> fields;
  for (size_t e = 0; e < entries; ++e) {
    const uint8_t* p = &table[12 * e];
    Field f;
    const uint16_t tag = u16(p);
    f.type = u16(p + 2);
    f.count = u32(p + 4);
    const uint64_t width = type_bytes(f.type);
    // An entry of unknown type has an unknown length, so its values could lie under a strip
    // unnoticed; the whole file is refused.
    if (width == 0) return std::nullopt;
    const uint64_t bytes = width * f.count;
    std::memcpy(f.inline_value.data(), p + 8, 4);
    if (bytes > 4) {
      f.out_of_line = true;
      f.offset = u32(p + 8);
      // The offset is tested first, so that the subtraction cannot wrap below zero.
      if (f.offset > size || bytes > size - f.offset) return std::nullopt;
      layout.structure.push_back({f.offset, f.offset + bytes});
    }
    if (!fields.emplace(tag, f).second) return std::nullopt;  // a field twice
  }

  // Width, length and bits have no fallback and must be present. The others take the format's
  // default when absent; for rows per strip that is the largest 32-bit value, meaning the whole
  // image in one strip.
  const auto width = single(fields, kImageWidth, read, std::nullopt);
  const auto length = single(fields, kImageLength, read, std::nullopt);
  const auto bits = single(fields, kBitsPerSample, read, std::nullopt);
  const auto compression = single(fields, kCompression, read, 1);
  const auto samples = single(fields, kSamplesPerPixel, read, 1);
  const auto planar = single(fields, kPlanarConfiguration, read, 1);
  const auto predictor = single(fields, kPredictor, read, 1);
  const auto rows_per_strip = single(fields, kRowsPerStrip, read, uint64_t{0xffffffff});
  // An optional without a value compares unequal to any number, so a missing or unreadable field
  // is refused by the same tests as a wrong one.
  if (width != static_cast<uint64_t>(columns) || length != static_cast<uint64_t>(rows) ||
      bits != 8u || compression != 1u || samples != 1u || planar != 1u || predictor != 1u ||
      !rows_per_strip || *rows_per_strip == 0)
    return std::nullopt;
  for (uint16_t tag : {kTileWidth, kTileLength, kTileOffsets, kTileByteCounts, kExtraSamples})
    if (fields.count(tag) != 0) return std::nullopt;
  auto offsets_field = fields.find(kStripOffsets);
  auto counts_field = fields.find(kStripByteCounts);
  if (offsets_field == fields.end() || counts_field == fields.end()) return std::nullopt;
  const auto offsets = numbers(offsets_field->second, read);
  const auto counts = numbers(counts_field->second, read);
  // Cutting the value down to the row count makes the default fit an int32_t and gives one strip.
  // Otherwise the division rounds up: 10 rows at 4 a strip make 3 strips.
  layout.rows_per_strip =
      static_cast<int32_t>(std::min<uint64_t>(*rows_per_strip, static_cast<uint64_t>(rows)));
  const auto strips =
      static_cast<size_t>((rows + layout.rows_per_strip - 1) / layout.rows_per_strip);
  if (!offsets || !counts || offsets->size() != strips || counts->size() != strips)
    return std::nullopt;
  for (size_t k = 0; k < strips; ++k) {
    const int64_t first_row = static_cast<int64_t>(k) * layout.rows_per_strip;
    // The last strip may be shorter: with 10 rows at 4 a strip, the third starts at row 8 and has
    // 2 rows.
    const int64_t strip_rows = std::min<int64_t>(layout.rows_per_strip, rows - first_row);
    const uint64_t bytes = static_cast<uint64_t>(strip_rows) * static_cast<uint64_t>(columns);
    const uint64_t at = (*offsets)[k];
    // The stored byte count must be exactly rows times columns, so padded or short strips are
    // refused and a cell's place follows from its row and column alone.
    if ((*counts)[k] != bytes || at > size || bytes > size - at) return std::nullopt;
    layout.strips.push_back({at, at + bytes});
  }
  // The strips are to be written over: they must share no byte with each
  // other or with anything else the file holds.
  if (!disjoint(layout.strips)) return std::nullopt;
  // Half-open ranges overlap when each starts before the other ends, so a strip may begin right
  // where the directory stops.
  for (const ByteRange& s : layout.strips)
    for (const ByteRange& t : layout.structure)
      if (s.first < t.end && t.first < s.end) return std::nullopt;
  return layout;
}

std::optional<StripLayout> lan_row_layout(const ReadBytes& read, uint64_t size, int32_t rows,
                                          int32_t columns) {
  constexpr uint64_t kHeader = 128;
  if (rows <= 0 || columns <= 0) return std::nullopt;
  uint8_t header[kHeader];
  if (size < kHeader || !read(0, kHeader, header)) return std::nullopt;
  // "HEAD74", pack type 0 (8 bits), one band, then the width and height.
  if (std::memcmp(header, "HEAD74", 6) != 0 || u16(header + 6) != 0 || u16(header + 8) != 1 ||
      u32(header + 16) != static_cast<uint32_t>(columns) ||
      u32(header + 20) != static_cast<uint32_t>(rows))
    return std::nullopt;
  const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
  // The size must match to the byte, so a truncated file and one with anything after the pixels
  // are both refused. The product of two positive 32-bit numbers fits in 64 bits.
  if (size != kHeader + cells) return std::nullopt;
  StripLayout layout;
  // All rows form a single strip straight after the header, so callers can treat this layout like
  // that of a one-strip TIFF.
  layout.rows_per_strip = rows;
  layout.strips = {{kHeader, kHeader + cells}};
  layout.structure = {{0, kHeader}};
  return layout;
}

}  // namespace vorn::host
