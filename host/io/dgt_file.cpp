#include "host/io/dgt_file.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "host/script/command.hpp"
#include "host/store/coordinates.hpp"
#include "host/store/temporaries.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"

namespace vorn::host {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kRecordHeadBytes = 14;
constexpr double kUnitsPerMetre = 100.0;  // coordinates are whole centimetres
constexpr size_t kMaxEntries = 32767;     // the record count is a signed 16-bit number

template <typename T>
T get(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;  // the file and this machine are both little-endian
}

template <typename T>
void put(std::string& bytes, T value) {
  char raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof value);
}

int32_t encode(double metres, double origin, std::string_view name) {
  const double units = std::round((metres - origin) * kUnitsPerMetre);
  if (!std::isfinite(units) || units < INT32_MIN || units > INT32_MAX) {
    throw CommandError("DGT file " + std::string(name) + ": coordinate " + std::to_string(metres) +
                       " lies too far from the header edge " + std::to_string(origin));
  }
  return static_cast<int32_t>(units);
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
  if (bytes.size() < kHeaderBytes) {
    throw CommandError("DGT file " + name + " is shorter than its 128-byte header");
  }
  DgtFile file;
  file.west = get<double>(bytes, 0);
  file.south = get<double>(bytes, 8);
  file.east = get<double>(bytes, 16);
  file.north = get<double>(bytes, 24);
  const std::string where = "DGT file " + name;
  check_coordinate(file.west, where, "header west edge");
  check_coordinate(file.south, where, "header south edge");
  check_coordinate(file.east, where, "header east edge");
  check_coordinate(file.north, where, "header north edge");
  std::memcpy(file.rest.data(), bytes.data() + 32, file.rest.size());
  size_t at = kHeaderBytes;
  while (at < bytes.size()) {
    if (bytes.size() - at < kRecordHeadBytes) {
      throw CommandError("DGT file " + name + " ends inside a record head at byte " +
                         std::to_string(at));
    }
    DgtRecord record;
    record.label = get<int32_t>(bytes, at);
    std::memcpy(record.extra.data(), bytes.data() + at + 4, record.extra.size());
    const int16_t n = get<int16_t>(bytes, at + 12);
    if (n < 0 || n % 2 != 0) {
      throw CommandError("DGT file " + name + ": record at byte " + std::to_string(at) +
                         " has a bad coordinate count " + std::to_string(n));
    }
    at += kRecordHeadBytes;
    const size_t data = static_cast<size_t>(n) * 4;
    if (bytes.size() - at < data) {
      throw CommandError("DGT file " + name + " ends inside the coordinates of a record");
    }
    record.points.reserve(static_cast<size_t>(n / 2));
    for (size_t k = 0; k < data; k += 8) {
      const double x = file.west + get<int32_t>(bytes, at + k) / kUnitsPerMetre;
      const double y = file.south + get<int32_t>(bytes, at + k + 4) / kUnitsPerMetre;
      record.points.emplace_back(x, y);
    }
    at += data;
    file.records.push_back(std::move(record));
  }
  return file;
}

void write_dgt(std::string_view dos_name, const DgtFile& file) {
  const std::string name(dos_name);
  std::string bytes;
  put(bytes, file.west);
  put(bytes, file.south);
  put(bytes, file.east);
  put(bytes, file.north);
  bytes.append(reinterpret_cast<const char*>(file.rest.data()), file.rest.size());
  for (const DgtRecord& record : file.records) {
    const size_t entries = record.points.size() * 2;
    if (entries > kMaxEntries) {
      throw CommandError("DGT file " + name + ": a line of " +
                         std::to_string(record.points.size()) +
                         " points exceeds the 16383 points a record holds");
    }
    put(bytes, record.label);
    bytes.append(reinterpret_cast<const char*>(record.extra.data()), record.extra.size());
    put(bytes, static_cast<int16_t>(entries));
    for (const auto& [x, y] : record.points) {
      put(bytes, encode(x, file.west, name));
      put(bytes, encode(y, file.south, name));
    }
  }
  // Everything is encoded before the file is written, under a temporary name
  // renamed when complete: no partial DGT file is ever under the name.
  const std::string temporary = temporary_name(dos_name);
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
