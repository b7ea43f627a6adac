/*
 * Reads a whole DGT file into records of metre coordinates and writes such records back. Both
 * directions work on one byte string: a header with the box edges, then records made of a head and
 * x, y entries. Entries are measured from the west and south edges, so reading decodes the box
 * before any point, and writing must encode points against the same box it puts in the header.
 * Data that does not fit ends in a CommandError.
 */
#include "host/io/dgt_file.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "common/dgt_codec.hpp"
#include "host/script/command.hpp"
#include "host/store/coordinates.hpp"
#include "host/store/temporaries.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"

namespace vorn::host {

namespace {

constexpr size_t kMaxEntries = 32767;  // the record count is a signed 16-bit number

// No bounds check here: callers first make sure that what they decode lies within the string.
const unsigned char* bytes_at(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

template <size_t N>
void append(std::string& bytes, const unsigned char (&raw)[N]) {
  bytes.append(reinterpret_cast<const char*>(raw), N);
}

int32_t encode(double metres, double origin, std::string_view name) {
  const std::optional<int32_t> entry = dgt::metres_entry(metres, origin);
  if (!entry) {
    throw CommandError("DGT file " + std::string(name) + ": coordinate " + std::to_string(metres) +
                       " lies too far from the header edge " + std::to_string(origin));
  }
  return *entry;
}

std::string read_bytes(std::string_view dos_name) {
  auto file = File::try_open(dos_name, File::Mode::read);
  if (!file) throw CommandError("DGT file " + std::string(dos_name) + " not found");
  try {
    std::string bytes(static_cast<size_t>(file->size()), '\0');
    file->read_exact(bytes.data(), bytes.size());
    return bytes;
  } catch (const RuntimeError& e) {
    throw CommandError("DGT file " + std::string(dos_name) + " cannot be read: " + e.reason());
  }
}

}  // namespace

DgtFile read_dgt(std::string_view dos_name) {
  const std::string bytes = read_bytes(dos_name);
  const std::string name(dos_name);
  if (bytes.size() < dgt::kHeaderSize) {
    throw CommandError("DGT file " + name + " is shorter than its 128-byte header");
  }
  DgtFile file;
  const dgt::HeaderBox box = dgt::decode_box(bytes_at(bytes, 0));
  file.west = box.west;
  file.south = box.south;
  file.east = box.east;
  file.north = box.north;
  const std::string where = "DGT file " + name;
  // Checked before any record, because west and south go into every point computed below.
  check_coordinate(file.west, where, "header west edge");
  check_coordinate(file.south, where, "header south edge");
  check_coordinate(file.east, where, "header east edge");
  check_coordinate(file.north, where, "header north edge");
  // The rest of the header is kept uninterpreted, so that write_dgt can put the same bytes back.
  std::memcpy(file.rest.data(), bytes.data() + dgt::kBoxSize, file.rest.size());
  size_t at = dgt::kHeaderSize;
  while (at < bytes.size()) {
    // Inside the loop the position is below the size, so this unsigned subtraction cannot wrap.
    // The same holds for the coordinate check further down, where the position can at most equal
    // the size.
    if (bytes.size() - at < dgt::kRecordHeadSize) {
      throw CommandError("DGT file " + name + " ends inside a record head at byte " +
                         std::to_string(at));
    }
    dgt::RecordHead head;
    std::memcpy(head.bytes, bytes.data() + at, dgt::kRecordHeadSize);
    DgtRecord record;
    record.label = head.label();
    record.extra = head.extra();
    const int16_t n = head.count();
    // The count is of single numbers, two to a point, so it has to be even: 6 means three points.
    // Zero passes and gives a record without points.
    if (n < 0 || n % 2 != 0) {
      throw CommandError("DGT file " + name + ": record at byte " + std::to_string(at) +
                         " has a bad coordinate count " + std::to_string(n));
    }
    at += dgt::kRecordHeadSize;
    const size_t data = static_cast<size_t>(n) * dgt::kEntrySize;
    if (bytes.size() - at < data) {
      throw CommandError("DGT file " + name + " ends inside the coordinates of a record");
    }
    record.points.reserve(static_cast<size_t>(n / 2));
    // Each step takes one point: x from the first entry against west, y from the next against
    // south.
    for (size_t k = 0; k < data; k += 2 * dgt::kEntrySize) {
      const double x = dgt::entry_metres(dgt::get_entry(bytes_at(bytes, at + k)), file.west);
      const double y =
          dgt::entry_metres(dgt::get_entry(bytes_at(bytes, at + k + dgt::kEntrySize)), file.south);
      record.points.emplace_back(x, y);
    }
    at += data;
    file.records.push_back(std::move(record));
  }
  return file;
}

void write_dgt(std::string_view dos_name, const DgtFile& file) {
  const std::string name(dos_name);
  unsigned char header[dgt::kHeaderSize] = {};
  dgt::encode_box(dgt::HeaderBox{file.west, file.south, file.east, file.north}, header);
  std::memcpy(header + dgt::kBoxSize, file.rest.data(), file.rest.size());
  std::string bytes;
  append(bytes, header);
  for (const DgtRecord& record : file.records) {
    const size_t entries = record.points.size() * 2;
    // 16383 points make 32766 entries and pass; 16384 make 32768, which the signed 16-bit count
    // below could not hold.
    if (entries > kMaxEntries) {
      throw CommandError("DGT file " + name + ": a line of " +
                         std::to_string(record.points.size()) +
                         " points exceeds the 16383 points a record holds");
    }
    dgt::RecordHead head;
    head.set_label(record.label);
    head.set_extra(record.extra);
    head.set_count(static_cast<int16_t>(entries));
    append(bytes, head.bytes);
    for (const auto& [x, y] : record.points) {
      unsigned char point[2 * dgt::kEntrySize];
      dgt::put_entry(point, encode(x, file.west, name));
      dgt::put_entry(point + dgt::kEntrySize, encode(y, file.south, name));
      append(bytes, point);
    }
  }
  // Everything is encoded before the file is written, under a temporary name
  // renamed when complete: no partial DGT file is ever under the name.
  const std::string temporary = temporary_name(dos_name);
  // The inner catch discards the temporary file on any exception and passes it on; the outer one
  // handles a RuntimeError with a message that names the DGT file.
  try {
    try {
      File out = File::open(temporary, File::Mode::create);
      out.write(bytes.data(), bytes.size());
      out.close();
      rename_file(temporary, dos_name);
    } catch (...) {
      discard_temporary(temporary);
      throw;
    }
  } catch (const RuntimeError& e) {
    throw_write_failure(e, "DGT file " + name + " cannot be written: " + e.reason());
  }
}

}  // namespace vorn::host
