#pragma once
// The VORN raster file: a 128-byte header, then the cells row by row, one
// byte each, the northern row first, then for a raster rasterised from a
// polygon that polygon's outline (host/outline.hpp). Bytes 0-39 are the row and column
// numbers and the centre coordinates the tools read; bytes 40-127 are:
//   40  4  "VRN7"             marks the rest of the header as valid
//   44  8  double             cell width, metres
//   52  8  double             cell height, metres
//   60  1  offsite value
//   61  1  datum (27 or 83)
//   62  2  int16              UTM zone
//   64  1  flags              bit 0: northings shortened by 4,700,000 m
//   65  1  reserved (0)
//   66  2  int16              map code (the tenth head field)
//   68 60  description, NUL-padded
// All numbers little-endian.
#include <array>
#include <string_view>

#include "host/store/raster.hpp"

namespace vorn::host {

inline constexpr size_t kVornHeaderSize = 128;
// Mapped cells keep exactly this room in front of them for the header.
static_assert(kVornHeaderSize == CellStore::kHeaderRoom);
inline constexpr size_t kVornDescriptionSize = 60;

std::array<unsigned char, kVornHeaderSize> encode_vorn_header(const Raster& raster);
// Fills everything but the cells; throws CommandError on an unusable header.
Raster decode_vorn_header(const unsigned char* bytes, std::string_view name);

// Throws CommandError naming the file when it is missing, too short or its
// header does not describe a raster. With `file_size`, also says how long
// the file is (it may hold more than its header needs).
Raster read_vorn(std::string_view dos_name, long long* file_size = nullptr);
// Writes through a temporary file renamed into place, so a failed write
// never leaves a partial raster under `dos_name`.
void write_vorn(std::string_view dos_name, const Raster& raster);
// Adds the raster's outline (host/outline.hpp) behind the cells of a file
// that holds its header and cells; nothing when it has none.
void append_outline(std::string_view dos_name, const Raster& raster);
// Rewrites only the header of a file whose cell block already holds exactly
// `raster`'s cells (the file is header plus cells, nothing more); the result
// is what write_vorn would write. Throws CommandError, the file unchanged,
// when it is missing or of another length.
void write_vorn_header(std::string_view dos_name, const Raster& raster);

}  // namespace vorn::host
