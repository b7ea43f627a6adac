/*
 * Turns rasters into their file form and back. Reading decodes and checks the header, holds the
 * file's length against the cell count it implies, points the cell store at the file and takes
 * whatever follows the cells as an outline. A whole write builds a temporary file and renames it
 * over the target, while the outline append and the header rewrite change the existing file in
 * place and so depend on its present length. Platform errors are caught in each of these file
 * functions and reported with the raster's name.
 */
#include "host/store/vorn_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/little_endian.hpp"
#include "common/raster_header.hpp"
#include "host/script/command_error.hpp"
#include "host/store/coordinates.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/outline.hpp"
#include "host/store/temporaries.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"

namespace vorn::host {

using le::get16;
using le::get_double;
using le::put16;
using le::put_double;

namespace {

constexpr char kMagic[4] = {'V', 'R', 'N', '7'};
// A polygon's outline behind the cells is read up to this size.
constexpr long long kMaxOutlineBytes = 256LL << 20;

// Cell size along an axis from the centres of its first and last cells.
double spacing(double first, double last, int32_t count) {
  // A single row or column has no distance to divide, so it gets 1. Otherwise n centres span n - 1
  // cells: 100.25 to 101.75 over 4 columns gives 1.5 / 3 = 0.5.
  if (count < 2) return 1;
  double d = std::fabs(last - first) / (count - 1);
  // Equal centres give 0 and a NaN fails the comparison; both fall back to 1.
  return d > 0 ? d : 1;
}

}  // namespace

std::array<unsigned char, kVornHeaderSize> encode_vorn_header(const Raster& r) {
  // Starts all zero, so the reserved byte 65 and the unused end of the description need no write
  // of their own.
  std::array<unsigned char, kVornHeaderSize> b{};
  RasterHeader h;
  h.first_row = r.first_row;
  h.last_row = r.last_row();
  h.first_column = r.first_column;
  h.last_column = r.last_column();
  h.top_y = r.top_y;
  h.bottom_y = r.bottom_y;
  h.left_x = r.left_x;
  h.right_x = r.right_x;
  encode_raster_header(h, b.data());
  std::memcpy(b.data() + 40, kMagic, 4);
  put_double(b.data() + 44, r.cell_width);
  put_double(b.data() + 52, r.cell_height);
  b[60] = r.offsite;
  b[61] = static_cast<unsigned char>(r.datum);
  put16(b.data() + 62, r.zone);
  b[64] = r.short_northings ? 1 : 0;
  put16(b.data() + 66, r.map_code);
  // Longer descriptions are cut to 60 bytes. One that fills the field has no closing NUL, which is
  // why decoding bounds its search with strnlen.
  std::string d = r.description.substr(0, kVornDescriptionSize);
  std::memcpy(b.data() + 68, d.data(), d.size());
  return b;
}

Raster decode_vorn_header(const unsigned char* b, std::string_view name) {
  RasterHeader h = decode_raster_header(b);
  Raster r;
  // Both ends are inclusive: rows 3 to 4 give 4 - 3 + 1 = 2. A last row before the first gives
  // less than 1 and is refused below.
  int32_t rows = int32_t{h.last_row} - h.first_row + 1;
  int32_t columns = int32_t{h.last_column} - h.first_column + 1;
  if (rows < 1 || columns < 1)
    throw CommandError("raster " + std::string(name) + " has an unusable header (rows " +
                       std::to_string(h.first_row) + " to " + std::to_string(h.last_row) +
                       ", columns " + std::to_string(h.first_column) + " to " +
                       std::to_string(h.last_column) + ")");
  const std::string where = "raster " + std::string(name);
  check_coordinate(h.top_y, where, "top y");
  check_coordinate(h.bottom_y, where, "bottom y");
  check_coordinate(h.left_x, where, "left x");
  check_coordinate(h.right_x, where, "right x");
  r.rows = rows;
  r.columns = columns;
  r.first_row = h.first_row;
  r.first_column = h.first_column;
  r.top_y = h.top_y;
  r.bottom_y = h.bottom_y;
  r.left_x = h.left_x;
  r.right_x = h.right_x;
  // The mark decides whether bytes 44 onwards mean anything; without it they are not read, and
  // offsite, datum, zone and the rest keep the defaults of Raster.
  if (std::memcmp(b + 40, kMagic, 4) == 0) {
    r.cell_width = get_double(b + 44);
    r.cell_height = get_double(b + 52);
    r.offsite = b[60];
    r.datum = b[61] == 27 ? Datum::nad27 : Datum::nad83;
    r.zone = get16(b + 62);
    r.short_northings = (b[64] & 1) != 0;
    r.map_code = get16(b + 66);
    const char* d = reinterpret_cast<const char*>(b + 68);
    r.description.assign(d, strnlen(d, kVornDescriptionSize));
    // Negated comparisons, so that a NaN size is refused along with zero and negative ones.
    if (!(r.cell_width > 0) || !(r.cell_height > 0) || !usable_coordinate(r.cell_width) ||
        !usable_coordinate(r.cell_height))
      throw CommandError(where + " has an unusable cell size " + coordinate_text(r.cell_width) +
                         " by " + coordinate_text(r.cell_height));
  } else {
    // A header written by someone else: the cell size follows from the centres.
    r.cell_width = spacing(r.left_x, r.right_x, columns);
    r.cell_height = spacing(r.top_y, r.bottom_y, rows);
  }
  return r;
}

Raster read_vorn(std::string_view dos_name, long long* file_size) {
  std::string name(dos_name);
  auto file = File::try_open(dos_name, File::Mode::read);
  if (!file) throw CommandError("raster " + name + " not found");
  try {
    long long size = file->size();
    // Set before the length checks, so the caller has the length even when the raster is then
    // refused.
    if (file_size != nullptr) *file_size = size;
    if (size < static_cast<long long>(kVornHeaderSize))
      throw CommandError("raster " + name + " is shorter than its 128-byte header");
    std::array<unsigned char, kVornHeaderSize> b{};
    file->read_exact(b.data(), b.size());
    Raster r = decode_vorn_header(b.data(), name);
    // A raster of 2 by 2 cells needs 128 + 4 = 132 bytes. A shorter file is an error, a longer one
    // is not.
    auto expected = static_cast<long long>(kVornHeaderSize + r.cell_count());
    if (size < expected)
      throw CommandError("raster " + name + " holds " + std::to_string(size) +
                         " bytes, its header " + "needs " + std::to_string(expected));
    r.cells = CellStore::of_file(name, kVornHeaderSize, r.cell_count());
    // Anything over the limit is passed over without an error, and the raster is returned without
    // an outline.
    if (size > expected && size - expected <= kMaxOutlineBytes) {
      std::string rest(static_cast<size_t>(size - expected), '\0');
      file->seek(expected);
      file->read_exact(rest.data(), rest.size());
      attach_encoded_outline(r, rest);
    }
    return r;
  } catch (const RuntimeError& e) {
    throw CommandError("raster " + name + " could not be read: " + e.reason());
  }
}

void write_vorn(std::string_view dos_name, const Raster& r) {
  std::string name(dos_name);
  std::string temporary = temporary_name(name);
  try {
    {
      File out = File::open(temporary, File::Mode::create);
      auto header = encode_vorn_header(r);
      out.write(header.data(), header.size());
      // In steps: mapped cells come into the process as they are read, and
      // the memory limit must see them before they do (several files are
      // written at once).
      constexpr size_t kStep = size_t{4} << 20;
      for (size_t at = 0; at < r.cells.size(); at += kStep) {
        // The last step takes what remains: 10 MiB of cells go out as 4, 4 and 2.
        const size_t n = std::min(kStep, r.cells.size() - at);
        // Lives for one pass of the loop, so one step at most is counted at a time; cells that are
        // not mapped count as 0.
        const ResidentStep counted(r.cells.mapped() ? n : 0);
        out.write(r.cells.data() + at, n);
      }
      out.write(encode_outline(r));
      // Closed before the rename, so an error raised here still finds the previous file in place
      // under the name.
      out.close();
    }
    rename_file(temporary, name);
  } catch (const RuntimeError& e) {
    discard_temporary(temporary);
    throw_write_failure(e, "raster " + name + " could not be written: " + e.reason());
  } catch (...) {
    // Failures of other kinds, such as running out of memory, must not leave the temporary behind
    // either; they go on to the caller unchanged.
    discard_temporary(temporary);
    throw;
  }
}

void append_outline(std::string_view dos_name, const Raster& r) {
  const std::string outline = encode_outline(r);
  // Leaves before the file is opened, so a raster without an outline does not touch it.
  if (outline.empty()) return;
  try {
    File out = File::open(dos_name, File::Mode::read_write);
    // Writes at the present end, so the file must hold just header and cells: a second call would
    // add another outline behind the first, and reading would take both as one.
    out.seek(out.size());
    out.write(outline);
    out.close();
  } catch (const RuntimeError& e) {
    // The raster itself is whole already; a cut outline is ignored when read.
    throw_write_failure(e,
                        "raster " + std::string(dos_name) + " could not be written: " + e.reason());
  }
}

void write_vorn_header(std::string_view dos_name, const Raster& r) {
  std::string name(dos_name);
  try {
    File out = File::open(dos_name, File::Mode::read_write);
    auto expected = static_cast<long long>(kVornHeaderSize + r.cell_count());
    // Checked before the first write, so a refused file stays as it was. A file with an outline
    // behind its cells is longer than this and is refused too.
    if (out.size() != expected)
      throw CommandError("raster " + name + " holds " + std::to_string(out.size()) +
                         " bytes, not the " + std::to_string(expected) + " of its cells");
    auto header = encode_vorn_header(r);
    // One small write at the start of the file: it lands whole or not at all.
    out.seek(0);
    out.write(header.data(), header.size());
    out.close();
  } catch (const RuntimeError& e) {
    throw_write_failure(e, "raster " + name + " could not be written: " + e.reason());
  }
}

}  // namespace vorn::host
