/*
 * Writes a raster as a GeoTIFF with a world file, or as an Erdas file with a trailer. Both exports
 * have the main file written under a temporary name, by copying the cells in or, when that is not
 * chosen or returns false, by handing them to GDAL. The side file is written next, and the main
 * file takes its final name after that. On the GDAL path the dataset is created, filled, flushed
 * and closed, and then GDAL's last error is read, so the error state cleared at creation must not
 * be reset in between.
 */
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "common/format.hpp"
#include "host/io/export_dataset.hpp"
#include "host/io/exports.hpp"
#include "host/ops/gdal_support.hpp"
#include "host/script/command.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"
#include "host/store/temporaries.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// Removes a file if present, ignoring failure (clean-up of a failed export).
void discard(const std::string& host_name) { VSIUnlink(host_name.c_str()); }

}  // namespace

Dataset create_export_dataset(const char* driver_name, const Raster& r, const ColorTable* palette,
                              const std::string& name, char** options, bool& described) {
  ensure_gdal();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name);
  if (driver == nullptr) throw CommandError(std::string("GDAL has no ") + driver_name + " driver");
  // Clears errors left by earlier GDAL work, since write_dataset_through_gdal takes a remaining
  // failure as one of this export.
  CPLErrorReset();
  Dataset owner(
      GDALDataset::ToHandle(driver->Create(name.c_str(), r.columns, r.rows, 1, GDT_Byte, options)));
  GDALDataset* ds = GDALDataset::FromHandle(owner.get());
  if (!ds) return owner;
  // GDAL's order: west edge, cell width, 0, north edge, 0, row step. The step is negative because
  // rows run from north to south.
  std::array<double, 6> transform{r.west_edge(), r.cell_width, 0, r.north_edge(), 0,
                                  -r.cell_height};
  bool ok = ds->SetGeoTransform(transform.data()) == CE_None;
  std::string wkt = raster_crs_wkt(r);
  OGRSpatialReference srs;
  // Keeps x as easting and y as northing, to match the transform, whatever axis order the
  // coordinate system declares.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  ok = ok && srs.importFromWkt(wkt.c_str()) == OGRERR_NONE && ds->SetSpatialRef(&srs) == CE_None;
  GDALRasterBand* band = ds->GetRasterBand(1);
  if (palette != nullptr) {
    ds->SetMetadataItem(GDALMD_AREA_OR_POINT, GDALMD_AOP_AREA);
    GDALColorTable table;
    // All 256 entries are set, fully opaque, so every byte value a cell can hold has a colour.
    for (int v = 0; v < 256; ++v) {
      const Rgb& c = (*palette)[static_cast<size_t>(v)];
      GDALColorEntry e{c.red, c.green, c.blue, 255};
      table.SetColorEntry(v, &e);
    }
    ok = ok && band->SetColorTable(&table) == CE_None;
    ok = ok && band->SetNoDataValue(r.offsite) == CE_None;
  }
  // The dataset is returned even when a value was refused, so a caller must test both the handle
  // and this flag.
  described = ok;
  return owner;
}

ExportStrips export_strips(GDALRasterBand& band, const Raster& r) {
  int block_columns = 0, block_rows = 0;
  band.GetBlockSize(&block_columns, &block_rows);
  // Blocks narrower or wider than a row, such as tiles, give zero strips, and write_export_cells
  // then sends every row through RasterIO.
  if (block_columns != r.columns || block_rows <= 0) return {};
  // The division drops a short last strip: 1000 rows in strips of 64 give 15 whole strips and
  // leave 40 rows.
  return {block_rows, r.rows / block_rows};
}

bool write_export_cells(GDALRasterBand& band, const Raster& r, const ExportRows& rows,
                        bool counted) {
  // In bands of rows, the process held to its memory limit between them.
  const ExportStrips strips = export_strips(band, r);
  // 4,194,304 cells, at one byte each: both the spacing of the memory checks and the size of a
  // RasterIO band.
  const size_t step_cells = size_t{4} << 20;
  size_t unchecked = 0;
  for (int k = 0; k < strips.whole; ++k) {
    const int first = k * strips.rows_per_strip;
    // WriteBlock reads a full block from the pointer, so a short last strip must not come this
    // way: it would read past the last row. The cast is needed because GDAL takes a non-const
    // buffer even for writing.
    if (band.WriteBlock(0, k, const_cast<uint8_t*>(rows(first, strips.rows_per_strip))) != CE_None)
      return false;
    unchecked += static_cast<size_t>(strips.rows_per_strip) * r.columns;
    if (counted && unchecked >= step_cells) {
      limit_resident(unchecked);
      unchecked = 0;
    }
  }
  // With 10,000 columns this is 419 rows. A row longer than the step would give 0 and the loop
  // would never advance, hence the minimum of 1.
  const int rows_per_band = std::max(1, static_cast<int>(step_cells / r.columns));
  // Starts at the first row the strips did not cover, which is row 0 when there are none.
  for (int first = strips.whole * strips.rows_per_strip; first < r.rows; first += rows_per_band) {
    const int count = std::min(rows_per_band, r.rows - first);
    if (band.RasterIO(GF_Write, 0, first, r.columns, count,
                      const_cast<uint8_t*>(rows(first, count)), r.columns, count, GDT_Byte, 0, 0,
                      nullptr) != CE_None)
      return false;
    if (counted) limit_resident(static_cast<size_t>(count) * r.columns);
  }
  return true;
}

namespace {

// Creates the dataset under `temporary`, hands GDAL every cell and closes it.
void write_dataset_through_gdal(const char* driver_name, const Raster& r, const ColorTable* palette,
                                const std::string& temporary, char** options) {
  bool described = false;
  Dataset owner = create_export_dataset(driver_name, r, palette, temporary, options, described);
  GDALDataset* ds = GDALDataset::FromHandle(owner.get());
  if (!ds) {
    std::string reason = last_gdal_reason();
    discard(temporary);
    throw RuntimeError(kDiskWriteError, "cannot create " + temporary + reason);
  }
  const uint8_t* cells = r.cells.data();
  const auto columns = static_cast<size_t>(r.columns);
  // A refused georeferencing, palette or nodata value counts as a failure before any cell is
  // written. The rows are contiguous in the raster, so a pointer to the first one serves for any
  // count.
  const bool ok =
      described &&
      write_export_cells(
          *ds->GetRasterBand(1), r,
          [&](int first, int) { return cells + static_cast<size_t>(first) * columns; }, true);
  if (!ok) {
    // The reason is fetched before closing, which may raise messages of its own. The dataset is
    // closed before the file is removed, so that GDAL does not write to it afterwards.
    std::string reason = last_gdal_reason();
    owner.reset();
    discard(temporary);
    throw RuntimeError(kDiskWriteError, "cannot write " + temporary + reason);
  }
  ds->FlushCache();
  owner.reset();
  // Flushing and closing can still write data, and a failure there shows up in GDAL's error state.
  // Warnings rank below CE_Failure and do not fail the export.
  if (CPLGetLastErrorType() >= CE_Failure) {
    std::string reason = last_gdal_reason();
    discard(temporary);
    throw RuntimeError(kDiskWriteError, "cannot write " + temporary + reason);
  }
}

// True when the cells were copied in.
bool write_dataset(CellWrites way, const char* driver_name, const Raster& r,
                   const ColorTable* palette, const std::string& temporary, char** options) {
  // A false return leaves nothing under the temporary name, so the GDAL path can start afresh with
  // the same name.
  if (way == CellWrites::copied &&
      write_dataset_copied(driver_name, r, palette, temporary, options))
    return true;
  write_dataset_through_gdal(driver_name, r, palette, temporary, options);
  return false;
}

// The count of each cell value (modulo 2^32, as the trailer keeps it), on
// several threads; four tables per thread so that runs of one value do not
// wait on one counter.
std::array<uint32_t, 256> cell_histogram(const Raster& r) {
  std::array<uint32_t, 256> histogram{};
  std::mutex merge;
  const auto columns = static_cast<size_t>(r.columns);
  for_row_blocks(r.rows, columns, [&](int32_t first, int32_t end) {
    // The tables are local to each block of rows, so counting needs no lock; the mutex is held
    // just while they are added to the total.
    std::array<std::array<uint32_t, 256>, 4> part{};
    const uint8_t* p = r.cells.data() + static_cast<size_t>(first) * columns;
    const size_t n = static_cast<size_t>(end - first) * columns;
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
      ++part[0][p[k]];
      ++part[1][p[k + 1]];
      ++part[2][p[k + 2]];
      ++part[3][p[k + 3]];
    }
    // Counts the last cells, at most three: with n = 10 the loop above takes 8 and this one takes
    // 2.
    for (; k < n; ++k) ++part[0][p[k]];
    std::lock_guard<std::mutex> hold(merge);
    for (size_t v = 0; v < 256; ++v)
      histogram[v] += part[0][v] + part[1][v] + part[2][v] + part[3][v];
  });
  return histogram;
}

// Takes host names, unlike write_text_lines. The temporary is removed if the rename fails, so
// callers need no clean-up of their own for it.
void move_into_place(const std::string& from_host, const std::string& to_host) {
  if (std::rename(from_host.c_str(), to_host.c_str()) != 0) {
    discard(from_host);
    throw RuntimeError(kDiskWriteError, "cannot rename " + from_host + " to " + to_host);
  }
}

// Writes and closes a temporary before renaming it, so the final name does not appear with half
// its lines. A failure is rethrown as a disk write error with the original reason.
void write_text_lines(const std::string& dos_name, const std::vector<std::string>& lines) {
  std::string temporary = temporary_name(dos_name);
  try {
    File out = File::open(temporary, File::Mode::create);
    for (const std::string& line : lines) out.write_line(line);
    out.close();
    rename_file(temporary, dos_name);
  } catch (const RuntimeError& e) {
    discard_temporary(temporary);
    throw RuntimeError(kDiskWriteError, e.reason());
  }
}

}  // namespace

CellWrites engine_cell_writes() {
  const char* through = std::getenv("VORN_ENGINE_EXPORT_THROUGH_GDAL");
  // Exactly "1" selects GDAL; other values such as "yes" or "01" leave the copying way in force.
  return through != nullptr && std::string(through) == "1" ? CellWrites::through_gdal
                                                           : CellWrites::copied;
}

void export_geotiff(const Raster& r, const ColorTable& colors, const std::string& dos_name) {
  export_geotiff(r, colors, dos_name, engine_cell_writes());
}

void export_erdas(const Raster& r, const ColorTable& colors, const std::string& dos_name) {
  export_erdas(r, colors, dos_name, engine_cell_writes());
}

bool export_geotiff(const Raster& r, const ColorTable& colors, const std::string& dos_name,
                    CellWrites way) {
  std::string target = host_path(dos_name);
  std::string temporary = target + ".$$$";
  const char* options[] = {"PROFILE=GDALGeoTIFF", nullptr};
  const bool copied =
      write_dataset(way, "GTiff", r, &colors, temporary, const_cast<char**>(options));
  // The world file names the centre of the north-west cell.
  try {
    // The lines are x step, two zero rotations, y step, then x and y of the cell centre. The
    // dataset's transform starts at the outer edge instead, so with 30 m cells the two origins
    // differ by 15 m each way.
    write_text_lines(with_extension(dos_name, "TFW"),
                     {fixed(r.cell_width, 1, 10), fixed(0, 1, 10), fixed(0, 1, 10),
                      fixed(-r.cell_height, 1, 10), fixed(r.left_x, 1, 10), fixed(r.top_y, 1, 10)});
  } catch (...) {
    // Any exception, not just a disk error, must remove the finished TIFF, which is still under
    // its temporary name.
    discard(temporary);
    throw;
  }
  move_into_place(temporary, target);
  return copied;
}

bool export_erdas(const Raster& r, const ColorTable& colors, const std::string& dos_name,
                  CellWrites way) {
  std::string target = host_path(dos_name);
  std::string temporary = target + ".$$$";
  // No palette is passed, so the dataset gets neither colours nor nodata; the colours go into the
  // trailer below.
  const bool copied = write_dataset(way, "LAN", r, nullptr, temporary, nullptr);
  constexpr size_t kRecord = 128;
  std::vector<unsigned char> trailer(16 * kRecord, 0);
  const char magic[] = "TRAILER74";
  // Copies the nine characters without the terminating null; the rest of the record stays zero.
  std::copy(magic, magic + 9, trailer.begin());
  for (size_t v = 0; v < 256; ++v) {
    // Green fills bytes 128-383, red 384-639 and blue 640-895, so green comes before red here,
    // unlike in the palette entries.
    trailer[kRecord + v] = colors[v].green;
    trailer[kRecord + 256 + v] = colors[v].red;
    trailer[kRecord + 512 + v] = colors[v].blue;
  }
  const std::array<uint32_t, 256> histogram = cell_histogram(r);
  for (size_t v = 0; v < 256; ++v)
    for (size_t b = 0; b < 4; ++b)
      trailer[8 * kRecord + 4 * v + b] =
          static_cast<unsigned char>((histogram[v] >> (8 * b)) & 0xff);
  std::string trl = with_extension(dos_name, "TRL");
  std::string trl_temporary = temporary_name(trl);
  try {
    File out = File::open(trl_temporary, File::Mode::create);
    out.write(trailer.data(), trailer.size());
    out.close();
    rename_file(trl_temporary, trl);
  } catch (const RuntimeError& e) {
    // The trailer's name goes through host_path because discard expects a host name; the main
    // temporary already is one.
    discard(host_path(trl_temporary));
    discard(temporary);
    discard(temporary + ".aux.xml");
    throw RuntimeError(kDiskWriteError, e.reason());
  }
  move_into_place(temporary, target);
  VSIStatBufL stat;
  // GDAL may leave a side file named after the temporary. It has to follow the main file's new
  // name, or GDAL would not find it beside the export.
  if (VSIStatL((temporary + ".aux.xml").c_str(), &stat) == 0)
    move_into_place(temporary + ".aux.xml", target + ".aux.xml");
  return copied;
}

}  // namespace vorn::host
