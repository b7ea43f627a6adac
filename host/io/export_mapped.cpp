// An export whose cells several threads copy into the file through a
// mapping. GDAL writes the file as always, but is handed stand-in rows: a
// filler for the rows to be copied (left out of the file as it goes, see
// fill_skipping_file.hpp) and, for a strip of nothing but the offsite value,
// that strip itself, since GDAL writes such a strip elsewhere and later. The
// file it leaves is then read back: where its strips lie, and that nothing
// else shares their bytes, before the cells go in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "host/io/export_dataset.hpp"
#include "host/io/fill_skipping_file.hpp"
#include "host/io/strip_layout.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

// Making the file's fresh pages is most of the copy, and it is the kernel's
// work: beyond a few threads more of them only add system time.
constexpr unsigned kCopyThreads = 4;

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

// Reads the file `fd` as GDAL left it: bytes left out are the filler.
ReadBytes reader(int fd, const std::vector<ByteRange>& skipped, uint8_t filler) {
  return [fd, &skipped, filler](uint64_t offset, size_t count, uint8_t* out) {
    size_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    for (const ByteRange& s : skipped) {
      const uint64_t a = std::max(s.first, offset), b = std::min(s.end, offset + count);
      if (a < b) std::memset(out + (a - offset), filler, static_cast<size_t>(b - a));
    }
    return true;
  };
}

// True when every byte left out lies in a strip to be copied, or is a zero
// that no strip holds (the file keeps it).
bool skipped_bytes_are_covered(const std::vector<ByteRange>& skipped,
                               const std::vector<ByteRange>& copied,
                               const std::vector<ByteRange>& kept, uint8_t filler) {
  std::vector<ByteRange> sorted = copied;
  std::sort(sorted.begin(), sorted.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
  for (const ByteRange& s : skipped) {
    uint64_t at = s.first;
    auto it = std::upper_bound(sorted.begin(), sorted.end(), at,
                               [](uint64_t v, const ByteRange& r) { return v < r.first; });
    if (it != sorted.begin()) --it;
    std::vector<ByteRange> rest;
    for (; at < s.end && it != sorted.end(); ++it) {
      if (it->end <= at) continue;
      if (it->first >= s.end) break;
      if (it->first > at) rest.push_back({at, it->first});
      at = std::max(at, it->end);
    }
    if (at < s.end) rest.push_back({at, s.end});
    for (const ByteRange& r : rest) {
      if (filler != 0) return false;
      for (const ByteRange& k : kept)
        if (r.first < k.end && k.first < r.end) return false;
    }
  }
  return true;
}

// Copies the rows of every strip not in `only_offsite` from `cells` into
// the file mapped at `base`, on several threads.
void copy_rows(int32_t rows, size_t columns, int per_strip, const std::vector<bool>& only_offsite,
               const StripLayout& layout, const uint8_t* cells, uint8_t* base) {
  for_row_blocks(rows, columns, [&](int32_t first, int32_t end) {
    for (int32_t i = first; i < end;) {
      const auto k = static_cast<size_t>(i / per_strip);
      const int32_t strip_end = std::min(end, static_cast<int32_t>(k + 1) * per_strip);
      if (!only_offsite[k]) {
        const size_t row_in_strip = static_cast<size_t>(i) - k * static_cast<size_t>(per_strip);
        std::memcpy(base + layout.strips[k].first + row_in_strip * columns,
                    cells + static_cast<size_t>(i) * columns,
                    static_cast<size_t>(strip_end - i) * columns);
      }
      i = strip_end;
    }
  });
}

// write_dataset_mapped, but for its clean-up when it ends by an exception (a
// stop asked for while it works).
bool write_mapped(const char* driver_name, const Raster& r, const ColorTable* palette,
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
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return give_up();
    struct stat st;
    const bool sized = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == file.size();
    if (sized) {
      const ReadBytes read = reader(fd, skipped, filler);
      layout = tiff ? tiff_strip_layout(read, file.size(), r.rows, r.columns)
                    : lan_row_layout(read, file.size(), r.rows, r.columns);
    }
    ::close(fd);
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

  std::optional<MappedFile> map = MappedFile::open_update(temporary);
  if (!map) return give_up();
  uint8_t* base = map->data();
  const uint8_t* cells = r.cells.data();
  const auto columns = static_cast<size_t>(r.columns);
  const int per_strip = layout->rows_per_strip;
  const ThreadShare share(std::min(thread_limit(), kCopyThreads));
  copy_rows(r.rows, columns, per_strip, only_offsite, *layout, cells, base);
  return true;
}

}  // namespace

bool write_dataset_mapped(const char* driver_name, const Raster& r, const ColorTable* palette,
                          const std::string& temporary, char** options) {
  try {
    return write_mapped(driver_name, r, palette, temporary, options);
  } catch (...) {
    // GDAL's dataset and the mapping are gone by now: so is the file.
    remove_temporary(temporary);
    throw;
  }
}

}  // namespace vorn::host
