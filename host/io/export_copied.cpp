// An export whose cells this code writes into the file GDAL laid out. GDAL
// writes the file as always, but is handed stand-in rows: a filler for the
// rows to be copied (left out of the file as it goes, see
// fill_skipping_file.hpp) and, for a strip of nothing but the offsite value,
// that strip itself, since GDAL writes such a strip elsewhere and later. The
// file it leaves is then read back: where its strips lie, and that nothing
// else shares their bytes, before the cells go in.
//
// The cells go in by pwrite, from one thread, in pieces aligned to the
// file: a whole page written so is made in the system's cache as it is
// filled. A copy through a shared mapping faults every page in first,
// reading it as a hole (zeroing it, with readahead around it), takes the
// whole file into the process and so into the releases at the memory
// limit, and costs several times the system time. Several writers of one
// file would only wait for its lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "host/io/export_dataset.hpp"
#include "host/io/fd_io.hpp"
#include "host/io/fill_skipping_file.hpp"
#include "host/io/range_set.hpp"
#include "host/io/strip_layout.hpp"
#include "host/script/stop_request.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

// The cells are written in pieces of this size, aligned to it in the file,
// so that the system's cache takes each in large folios.
constexpr uint64_t kWritePiece = uint64_t{1} << 20;

std::atomic<uint64_t> g_copied_exports{0};

// Removes an export's temporary file and GDAL's side file of it.
void remove_temporary(const std::string& temporary) {
  ::unlink(temporary.c_str());
  ::unlink((temporary + ".aux.xml").c_str());
}

// For each strip of `rows_per_strip` rows: true when every cell is `value`.
std::vector<bool> strips_of_only(const Raster& r, int rows_per_strip, uint8_t value) {
  const auto columns = static_cast<size_t>(r.columns);
  std::vector<uint8_t> row_only(static_cast<size_t>(r.rows), 0);
  const uint8_t* cells = r.cells.data();
  for_row_blocks(r.rows, columns, [&](int32_t first, int32_t end) {
    thread_local std::vector<uint8_t> pattern;
    if (pattern.size() != columns || pattern.front() != value) pattern.assign(columns, value);
    for (int32_t i = first; i < end; ++i)
      row_only[static_cast<size_t>(i)] =
          std::memcmp(cells + static_cast<size_t>(i) * columns, pattern.data(), columns) == 0;
  });
  const size_t strips = (static_cast<size_t>(r.rows) + rows_per_strip - 1) / rows_per_strip;
  std::vector<bool> only(strips, true);
  for (size_t i = 0; i < row_only.size(); ++i)
    if (!row_only[i]) only[i / static_cast<size_t>(rows_per_strip)] = false;
  return only;
}

// True when every byte left out lies in a strip to be copied, or is a zero
// that no strip holds (the file keeps it).
bool skipped_bytes_are_covered(const std::vector<ByteRange>& skipped,
                               const std::vector<ByteRange>& copied,
                               const std::vector<ByteRange>& kept, uint8_t filler) {
  RangeSet rest;
  for (const ByteRange& s : skipped) rest.add(s.first, s.end);
  for (const ByteRange& c : copied) rest.remove(c.first, c.end);
  if (rest.empty()) return true;
  if (filler != 0) return false;
  return std::none_of(kept.begin(), kept.end(),
                      [&](const ByteRange& k) { return rest.overlaps(k.first, k.end); });
}

// A run of the file to be written from a run of the cells.
struct Segment {
  uint64_t at = 0;  // in the file
  size_t from = 0;  // in the cells
  size_t count = 0;
};

// The strips not in `only_offsite` as runs of the file, neighbours merged
// where both the file and the cells run on (GDAL writes the strips in order).
std::vector<Segment> segments_of(const StripLayout& layout, const std::vector<bool>& only_offsite,
                                 size_t columns) {
  std::vector<Segment> out;
  const size_t strip_cells = static_cast<size_t>(layout.rows_per_strip) * columns;
  for (size_t k = 0; k < layout.strips.size(); ++k) {
    if (only_offsite[k]) continue;
    const ByteRange& strip = layout.strips[k];
    const Segment s{strip.first, k * strip_cells, static_cast<size_t>(strip.end - strip.first)};
    if (!out.empty() && out.back().at + out.back().count == s.at &&
        out.back().from + out.back().count == s.from)
      out.back().count += s.count;
    else
      out.push_back(s);
  }
  return out;
}

// Writes the segments from `cells` into `fd`. False, with errno saying why,
// when a write fails.
bool write_segments(int fd, const std::vector<Segment>& segments, const uint8_t* cells) {
  for (const Segment& s : segments) {
    const uint64_t end = s.at + s.count;
    for (uint64_t at = s.at; at < end;) {
      throw_if_stop_requested();
      const uint64_t n = std::min(end - at, kWritePiece - at % kWritePiece);
      if (!write_all(fd, cells + s.from + (at - s.at), n, at)) return false;
      at += n;
      // The cells read may be mapped pages.
      limit_resident(static_cast<size_t>(n));
    }
  }
  return true;
}

// Closes a descriptor when it goes.
struct Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Closes it now: false when that fails.
  bool close() {
    const int f = fd;
    fd = -1;
    return ::close(f) == 0;
  }
  int fd;
};

// write_dataset_copied, but for its clean-up when it ends by an exception (a
// stop asked for while it works).
bool write_copied(const char* driver_name, const Raster& r, const ColorTable* palette,
                  const std::string& temporary, char** options) {
  if (r.rows <= 0 || r.columns <= 0) return false;
  const bool tiff = std::string(driver_name) == "GTiff";
  // With a palette the offsite value is nodata, and the filler must not be
  // mistaken for a strip of nothing but nodata.
  const bool nodata = palette != nullptr;
  const uint8_t filler = nodata && r.offsite == 0 ? 1 : 0;
  // A TIFF without nodata takes strips of zeros for empty ones: not a layout
  // this follows.
  if (tiff && !nodata) return false;
  auto give_up = [&] {
    remove_temporary(temporary);
    return false;
  };
  std::vector<bool> only_offsite;
  std::vector<uint8_t> filler_rows, offsite_rows;
  std::optional<StripLayout> layout;
  uint64_t file_size = 0;
  std::vector<ByteRange> skipped;
  {
    FillSkippingFile file(temporary, filler);
    QuietGdal quiet;
    bool described = false;
    Dataset owner =
        create_export_dataset(driver_name, r, palette, file.gdal_name(), options, described);
    GDALDataset* ds = GDALDataset::FromHandle(owner.get());
    if (!ds || !described) {
      owner.reset();
      return give_up();
    }
    GDALRasterBand& band = *ds->GetRasterBand(1);
    const ExportStrips strips = export_strips(band, r);
    if (strips.rows_per_strip <= 0) {
      owner.reset();
      return give_up();
    }
    const size_t strip_cells = static_cast<size_t>(strips.rows_per_strip) * r.columns;
    // GDAL leaves a TIFF strip of nothing but nodata for the end, so those
    // strips go to it as they are; an Erdas file has no nodata.
    only_offsite = nodata
                       ? strips_of_only(r, strips.rows_per_strip, r.offsite)
                       : std::vector<bool>(
                             (r.rows + strips.rows_per_strip - 1) / strips.rows_per_strip, false);
    filler_rows.assign(strip_cells, filler);
    offsite_rows.assign(strip_cells, r.offsite);
    const bool ok = write_export_cells(
        band, r,
        // Never more rows than a strip: what follows the whole strips is
        // less than one.
        [&](int first, int) -> const uint8_t* {
          return only_offsite[static_cast<size_t>(first / strips.rows_per_strip)]
                     ? offsite_rows.data()
                     : filler_rows.data();
        },
        false);
    if (ok) ds->FlushCache();
    owner.reset();
    if (!ok || CPLGetLastErrorType() >= CE_Failure || file.failed()) return give_up();
    skipped = file.skipped();
    file_size = file.size();
    const Descriptor in(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return give_up();
    struct stat st;
    if (::fstat(in.fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == file_size) {
      const ReadBytes read = [&](uint64_t offset, size_t count, uint8_t* out) {
        return file.read(in.fd, offset, count, out);
      };
      layout = tiff ? tiff_strip_layout(read, file_size, r.rows, r.columns)
                    : lan_row_layout(read, file_size, r.rows, r.columns);
    }
    // A TIFF's strips are those GDAL was handed; an Erdas file's rows are
    // one run.
    if (!layout || (tiff && (layout->rows_per_strip != strips.rows_per_strip ||
                             layout->strips.size() != only_offsite.size())))
      return give_up();
    if (!tiff) only_offsite.assign(layout->strips.size(), false);
  }
  std::vector<ByteRange> copied, kept;
  for (size_t k = 0; k < layout->strips.size(); ++k)
    (only_offsite[k] ? kept : copied).push_back(layout->strips[k]);
  if (!skipped_bytes_are_covered(skipped, copied, kept, filler)) return give_up();

  // The disk room is reserved first, so that a full disk or the file-size
  // limit shows before any cell is written.
  Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CLOEXEC));
  if (out.fd < 0 || posix_fallocate(out.fd, 0, static_cast<off_t>(file_size)) != 0 ||
      !write_segments(out.fd, segments_of(*layout, only_offsite, static_cast<size_t>(r.columns)),
                      r.cells.data()) ||
      !out.close())
    return give_up();
  ++g_copied_exports;
  return true;
}

}  // namespace

uint64_t copied_exports() { return g_copied_exports.load(); }

bool write_dataset_copied(const char* driver_name, const Raster& r, const ColorTable* palette,
                          const std::string& temporary, char** options) {
  try {
    return write_copied(driver_name, r, palette, temporary, options);
  } catch (...) {
    // GDAL's dataset and the descriptors are closed by now: so the file can go.
    remove_temporary(temporary);
    throw;
  }
}

}  // namespace vorn::host
