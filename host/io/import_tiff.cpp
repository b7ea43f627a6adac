#include "host/io/import_tiff.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/ops/gdal_support.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/answers.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/coordinates.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"
#include "host/store/transient_buffer.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// The zones of the sheets' block longitudes (degrees west).
constexpr int kZone14Above = 95;
constexpr int kZone15Above = 89;
// Below this many cells a part of the image is not worth a thread of its own.
constexpr size_t kCellsPerTiffPart = size_t{4} << 20;
// Each part checks the memory limit after about this many cells, as the
// engine's other passes do.
constexpr size_t kCellsPerLimitCheck = size_t{1} << 20;
constexpr size_t kMaxTiffParts = 16;
// Each part decodes into a buffer of about this many bytes.
constexpr size_t kBufferBytes = size_t{1} << 20;

ZoneDatum georeferencing(GDALDatasetH dataset, const std::string& name) {
  const OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset);
  if (srs != nullptr) return utm_zone_datum(srs, "TIFF " + name);
  const int zone = zone_of_sheet_name(name);
  if (zone == 0) {
    throw CommandError("TIFF " + name +
                       " has no coordinate system and its name gives no block longitude");
  }
  return ZoneDatum{static_cast<int16_t>(zone), Datum::nad27};
}

// Takes rows [at, at + count) of the image, mapped, and puts them where they
// go; returns the bytes it wrote through a mapping (to count against the
// memory limit), 0 for those written through the file.
using RowSink = std::function<size_t(int at, int count, const uint8_t* cells)>;

// Reads rows [first, end) of band 1, maps them and gives them to `put`;
// returns the data cells of value 255 made offsite. Strips are decoded into
// a buffer of about a megabyte, straight past GDAL's block cache when they
// are whole-width, and are given to `put`, which writes them through the
// file where it can (CellStore::write): writing a fresh mapped page costs a
// fault, a zeroed page and its dirtying, several times a copy.
size_t read_rows(GDALDatasetH dataset, const std::string& name, const CellMap& map, int first,
                 int end, const RowSink& put) {
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  const int columns = GDALGetRasterXSize(dataset);
  int block_columns = 0, block_rows = 0;
  GDALGetBlockSize(band, &block_columns, &block_rows);
  const bool strips = block_columns == columns && block_rows > 0;
  const size_t row_bytes = static_cast<size_t>(columns);
  const int per_band =
      strips ? block_rows * std::max(1, static_cast<int>(kBufferBytes / row_bytes / block_rows))
             : std::max(1, static_cast<int>(kBufferBytes / row_bytes));
  // A band of whole strips is a whole number of them, its first on a strip's
  // first row: a last short strip, which GDAL fills whole, still fits.
  TransientBuffer buffer(static_cast<size_t>(per_band) * row_bytes);
  HeldMemory held(buffer.size());
  size_t white_left = 0;
  size_t unchecked = 0;  // mapped cells written since the memory limit was last checked
  for (int at = first; at < end; at += per_band) {
    const int count = std::min(per_band, end - at);
    bool ok = true;
    if (!strips) {
      ok = GDALRasterIO(band, GF_Read, 0, at, columns, count, buffer.data(), columns, count,
                        GDT_Byte, 0, 0) == CE_None;
    } else {
      for (int strip = at; ok && strip < at + count; strip += block_rows)
        ok = GDALReadBlock(band, 0, strip / block_rows,
                           buffer.data() + static_cast<size_t>(strip - at) * row_bytes) == CE_None;
    }
    if (!ok) throw CommandError("TIFF " + name + " cannot be read" + last_gdal_reason());
    const size_t n = static_cast<size_t>(count) * row_bytes;
    uint8_t* cells = buffer.data();
    if (map.white_lost) white_left += static_cast<size_t>(std::count(cells, cells + n, 255));
    if (!map.identity) {
      for (size_t k = 0; k < n; ++k) cells[k] = map.to[cells[k]];
    }
    unchecked += put(at, count, cells);
    if (unchecked >= kCellsPerLimitCheck) {
      limit_resident(unchecked);
      unchecked = 0;
    }
  }
  return white_left;
}

// Puts rows into `raster`, the whole image.
RowSink into_whole(Raster& raster) {
  return [&raster](int at, int count, const uint8_t* cells) -> size_t {
    const auto width = static_cast<size_t>(raster.columns);
    const size_t n = static_cast<size_t>(count) * width;
    raster.cells.write(static_cast<size_t>(at) * width, cells, n);
    return raster.cells.writes_through_file() ? 0 : n;
  };
}

// Reads every cell, in parts of whole strips on several threads, each with
// a handle of its own on the file (a GDAL handle serves one thread at a
// time). A failing part reports the first failure in row order.
size_t read_cells(GDALDatasetH dataset, const std::string& name, const CellMap& map,
                  const Raster& image, const RowSink& put) {
  const int rows = image.rows;
  int block_columns = 0, block_rows = 0;
  GDALGetBlockSize(GDALGetRasterBand(dataset, 1), &block_columns, &block_rows);
  const int unit = block_columns == image.columns && block_rows > 0 ? block_rows : 1;
  const size_t units = (static_cast<size_t>(rows) + unit - 1) / unit;
  const size_t by_size = image.cell_count() / kCellsPerTiffPart + 1;
  const size_t parts = std::min({units, by_size, size_t{kMaxTiffParts}});
  if (parts <= 1) return read_rows(dataset, name, map, 0, rows, put);
  const std::string path(GDALGetDescription(dataset));
  std::vector<size_t> white(parts, 0);
  std::vector<std::string> failures(parts);
  for_each_index(parts, [&](size_t part) {
    const int first = static_cast<int>(units * part / parts) * unit;
    const int end = std::min(rows, static_cast<int>(units * (part + 1) / parts) * unit);
    QuietGdal quiet;
    try {
      Dataset own;
      GDALDatasetH handle = dataset;
      if (part > 0) {
        own = Dataset(
            GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        if (!own) throw CommandError("TIFF " + name + " cannot be read" + last_gdal_reason());
        handle = static_cast<GDALDatasetH>(own.get());
      }
      white[part] = read_rows(handle, name, map, first, end, put);
    } catch (const CommandError& e) {
      failures[part] = e.what();
    }
  });
  for (const std::string& failure : failures)
    if (!failure.empty()) throw CommandError(failure);
  size_t white_left = 0;
  for (size_t w : white) white_left += w;
  return white_left;
}

}  // namespace

CellMap offsite_map(std::optional<uint8_t> nodata, const std::vector<PaletteEntry>& palette,
                    uint8_t offsite) {
  CellMap map;
  for (int v = 0; v < 256; ++v) map.to[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  if (nodata && *nodata != offsite) {
    map.to[*nodata] = offsite;
    map.identity = false;
  }
  if (nodata && *nodata == offsite) return map;  // the image's own nodata is the offsite value
  // The offsite value is data here: it moves to a value of the same look.
  std::optional<uint8_t> twin;
  if (palette.empty()) {
    twin = static_cast<uint8_t>(offsite - 1);  // one grey level
  } else if (palette.size() > offsite) {
    const PaletteEntry& c = palette[offsite];
    for (size_t v = palette.size(); v-- > 0;) {
      const PaletteEntry& p = palette[v];
      if (v != offsite && (!nodata || v != *nodata) && p.red == c.red && p.green == c.green &&
          p.blue == c.blue) {
        twin = static_cast<uint8_t>(v);
        break;
      }
    }
  }
  if (twin) {
    map.to[offsite] = *twin;
    map.identity = false;
  } else {
    map.white_lost = true;
  }
  return map;
}

int zone_of_sheet_name(std::string_view dos_name) {
  const std::string base = split_dos_path(dos_name).second;
  if (base.size() < 6) return 0;
  int longitude = 0;
  for (size_t i = 3; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(base[i]))) return 0;
    longitude = longitude * 10 + (base[i] - '0');
  }
  if (longitude > kZone14Above) return 14;
  if (longitude > kZone15Above) return 15;
  return 16;
}

namespace {

// An opened sheet: its header without cells and what its values become.
struct TiffImage {
  Dataset dataset;
  Raster header;
  CellMap map;
};

TiffImage open_tiff(const std::string& name) {
  TiffImage image;
  image.dataset = open_raster(name);
  if (!image.dataset) throw CommandError("TIFF " + name + " cannot be read" + last_gdal_reason());
  const auto handle = static_cast<GDALDatasetH>(image.dataset.get());
  if (GDALGetRasterCount(handle) != 1) {
    throw CommandError("TIFF " + name + " has " + std::to_string(GDALGetRasterCount(handle)) +
                       " bands; the import takes one 8-bit band");
  }
  GDALRasterBandH band = GDALGetRasterBand(handle, 1);
  if (GDALGetRasterDataType(band) != GDT_Byte) {
    throw CommandError("TIFF " + name + " holds " +
                       GDALGetDataTypeName(GDALGetRasterDataType(band)) +
                       " samples; the import takes 8-bit ones");
  }
  double gt[6];
  if (GDALGetGeoTransform(handle, gt) != CE_None) {
    throw CommandError("TIFF " + name + " has no georeferencing (no GeoTIFF tags, no world file)");
  }
  if (gt[2] != 0 || gt[4] != 0 || !(gt[1] > 0) || !(gt[5] < 0)) {
    throw CommandError("TIFF " + name + " is not georeferenced north up");
  }
  // The pixel size first: a world file's huge one also throws its edges out.
  check_coordinate(gt[1], "TIFF " + name, "pixel width");
  check_coordinate(gt[5], "TIFF " + name, "pixel height");
  check_coordinate(gt[0], "TIFF " + name, "west edge");
  check_coordinate(gt[3], "TIFF " + name, "north edge");
  const ZoneDatum where = georeferencing(handle, name);
  const int columns = GDALGetRasterXSize(handle);
  const int rows = GDALGetRasterYSize(handle);
  Raster& raster = image.header;
  raster = make_raster_header(rows, columns, gt[0] + gt[1] / 2, gt[3] + gt[5] / 2, gt[1], -gt[5]);
  raster.zone = where.zone;
  raster.datum = where.datum;
  if (GDALColorTableH table = GDALGetRasterColorTable(band)) {
    const int count = std::min(GDALGetColorEntryCount(table), 256);
    raster.palette.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      GDALColorEntry entry;
      GDALGetColorEntryAsRGB(table, i, &entry);
      raster.palette[static_cast<size_t>(i)] =
          PaletteEntry{static_cast<uint8_t>(entry.c1), static_cast<uint8_t>(entry.c2),
                       static_cast<uint8_t>(entry.c3)};
    }
  }
  int has_nodata = 0;
  const double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
  const std::optional<uint8_t> declared =
      has_nodata && nodata >= 0 && nodata <= 255 && nodata == std::floor(nodata)
          ? std::optional<uint8_t>(static_cast<uint8_t>(nodata))
          : std::nullopt;
  image.map = offsite_map(declared, raster.palette, raster.offsite);
  return image;
}

void note_white_left(size_t white_left, const std::string& name, std::ostream& notes) {
  if (white_left > 0) {
    notes << "imp: TIFF " << name << ": " << white_left
          << " cells of value 255 count as offsite (no other palette entry has its colour)\n";
  }
}

Raster read_cells_of(TiffImage& image, const std::string& name, std::ostream& notes) {
  Raster raster = image.header;
  raster.cells.resize_for_overwrite(raster.cell_count());  // GDAL writes every cell
  note_white_left(read_cells(static_cast<GDALDatasetH>(image.dataset.get()), name, image.map,
                             image.header, into_whole(raster)),
                  name, notes);
  return raster;
}

// The window of the image's cells `rows` x `columns`, as window_cells makes
// it of the whole raster. Every row is decoded, as for the whole image (its
// failures and its note the same), but only the window's cells are written.
Raster window_of_image(TiffImage& image, const std::string& name, CellRange rows, CellRange columns,
                       std::ostream& notes) {
  const Raster& source = image.header;
  Raster window = derived_header(source, rows, columns);
  window.cells.resize_for_overwrite(window.cell_count());
  const WindowColumns w = window_columns(source, columns);
  const size_t width = w.width;
  // Window rows [first, end) from the image rows at `cells` (null: beyond
  // the image, all offsite).
  auto put_rows = [&](int64_t first, int64_t end, const uint8_t* cells) -> size_t {
    std::vector<uint8_t> out(static_cast<size_t>(end - first) * width);
    copy_window_rows(w, window.offsite, source.rows, static_cast<size_t>(source.columns),
                     rows.first, static_cast<int32_t>(first), static_cast<int32_t>(end), cells,
                     rows.first + first, out.data());
    window.cells.write(static_cast<size_t>(first) * width, out.data(), out.size());
    return window.cells.writes_through_file() ? 0 : out.size();
  };
  // The window's rows beyond the image, before and after it.
  const int64_t inside_first = std::clamp<int64_t>(-rows.first, 0, window.rows);
  const int64_t inside_end = std::clamp<int64_t>(source.rows - rows.first, 0, window.rows);
  if (inside_first > 0) put_rows(0, inside_first, nullptr);
  if (inside_end < window.rows) put_rows(std::max(inside_end, inside_first), window.rows, nullptr);
  const RowSink put = [&](int at, int count, const uint8_t* cells) -> size_t {
    const int64_t s0 = std::max<int64_t>(at, rows.first);
    const int64_t s1 = std::min<int64_t>(int64_t{at} + count, rows.last + 1);
    if (s0 >= s1) return 0;
    return put_rows(s0 - rows.first, s1 - rows.first,
                    cells + static_cast<size_t>(s0 - at) * static_cast<size_t>(source.columns));
  };
  note_white_left(
      read_cells(static_cast<GDALDatasetH>(image.dataset.get()), name, image.map, source, put),
      name, notes);
  return window;
}

// The corners of the window the script takes of `vorn_name` next, when its
// next commands are that window by coordinates and then the erase of the
// sheet, as the sheet tools write them; nullopt otherwise.
struct NextWindow {
  double top, bottom, left, right;
};

std::optional<NextWindow> window_taken_next(const Dialogue& d, const std::string& vorn_name) {
  const std::vector<std::string> ahead = d.lines_ahead(12);
  size_t at = 0;
  std::string word, rest, answer;
  auto command = [&](const char* expected) {
    return at < ahead.size() && parse_command_line(ahead[at], word, rest) &&
           upper(word) == expected && rest.empty() && ++at > 0;
  };
  auto answered = [&](const char* prompt) {
    return at < ahead.size() && !parse_command_line(ahead[at], word, rest) &&
           match_prompt(ahead[at], prompt, answer) && ++at > 0;
  };
  NextWindow w{};
  try {
    if (!command("WIND") || !answered("Window VORN or DGT file:") || upper(answer) != "E" ||
        !answered("Old file:") || !same_raster(answer, vorn_name) ||
        !answered("Use Row/column or X/Y coordinates:") || upper(answer) != "X")
      return std::nullopt;
    double* corners[] = {&w.top, &w.bottom, &w.left, &w.right};
    const char* prompts[] = {
        "Top Y coordinate:", "Bottom Y coordinate:", "Left X coordinate:", "Right X coordinate:"};
    for (size_t k = 0; k < 4; ++k) {
      if (!answered(prompts[k])) return std::nullopt;
      *corners[k] = parse_real(answer, "coordinate");
    }
  } catch (const CommandError&) {
    return std::nullopt;  // the window fails on its own
  }
  if (!answered("New file:") || answer.empty() || same_raster(answer, vorn_name))
    return std::nullopt;
  answered("Description:");
  if (!command("ERASE") || !answered("File:") || !same_raster(answer, vorn_name))
    return std::nullopt;
  return w;
}

}  // namespace

Raster read_tiff(std::string_view dos_name, std::ostream& notes) {
  const std::string name(dos_name);
  QuietGdal quiet;
  TiffImage image = open_tiff(name);
  return read_cells_of(image, name, notes);
}

void import_tiff(CommandContext& ctx) {
  const std::string tiff_name = with_default_extension(ctx.dialogue.ask("TIFF File: "), ".tif");
  const std::string vorn_name = trimmed(ctx.dialogue.ask("New VORN file: "));
  const std::string description = trimmed(ctx.dialogue.ask("Description: "));
  if (vorn_name.empty()) throw CommandError("no VORN file named");
  QuietGdal quiet;
  TiffImage image = open_tiff(tiff_name);
  image.header.description = description;
  // A sheet the script windows and then erases: only the window's cells are
  // written, here (the whole image is decoded: its failures and notes are
  // the import's, as ever), and the window takes them. The sheet's cells
  // wait, made only if something else reads them.
  const std::optional<NextWindow> next =
      ctx.workspace.keeps_waiting() ? window_taken_next(ctx.dialogue, vorn_name) : std::nullopt;
  CellRange rows, columns;
  bool windowed = false;
  if (next) {
    try {
      window_ranges_xy(image.header, next->top, next->bottom, next->left, next->right, rows,
                       columns);
      (void)derived_header(image.header, rows, columns);
      windowed = true;
    } catch (const CommandError&) {
      // The window fails on its own, at its line.
    }
  }
  if (!windowed) {
    ctx.workspace.put(vorn_name, read_cells_of(image, tiff_name, notes_of(ctx)));
    return;
  }
  auto made = std::make_shared<std::optional<Raster>>(
      window_of_image(image, tiff_name, rows, columns, notes_of(ctx)));
  DeferredRaster waiting;
  waiting.header = image.header;
  waiting.whole = [tiff_name, description] {
    std::ostringstream told;  // the import gave its note already
    Raster r = read_tiff(tiff_name, told);
    r.description = description;
    return r;
  };
  waiting.window = [made, rows, columns, whole = waiting.whole](CellRange r, CellRange c) {
    if (*made && r.first == rows.first && r.last == rows.last && c.first == columns.first &&
        c.last == columns.last) {
      Raster window = std::move(**made);
      made->reset();
      return window;
    }
    return window_cells(whole(), r, c);
  };
  ctx.workspace.put_deferred(vorn_name, std::move(waiting));
}

}  // namespace vorn::host
