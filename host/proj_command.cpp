/*
 * Moves a raster from one UTM zone to another through GDAL's warper. The source's outer edges are
 * projected first to find the new extent, which is snapped to multiples of the cell size and gives
 * the empty result raster. Source and result are then wrapped as GDAL datasets over their own
 * cells, so the warp reads from one and writes straight into the other. The dialogue command
 * gathers names and zones, runs the change and stores the result in the workspace.
 */
#include "host/proj_command.hpp"

#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/import_gdal.hpp"
#include "host/import_text.hpp"
#include "host/polygon.hpp"

namespace vorn::host {

namespace {

constexpr int kEdgeSamples = 200;  // points per raster edge when the new extent is found

// Owns the handle and destroys it on every way out of the scope, a throw included. It must not be
// copied, or the handle would be destroyed twice.
struct CoordinateTransform {
  OGRCoordinateTransformationH handle;
  ~CoordinateTransform() { OCTDestroyCoordinateTransformation(handle); }
};

SpatialRef spatial_ref(const std::string& definition) {
  SpatialRef srs(OSRNewSpatialReference(nullptr));
  auto handle = static_cast<OGRSpatialReferenceH>(srs.get());
  // Keeps x as easting and y as northing, whatever axis order the definition itself declares.
  OSRSetAxisMappingStrategy(handle, OAMS_TRADITIONAL_GIS_ORDER);
  if (OSRSetFromUserInput(handle, definition.c_str()) != OGRERR_NONE) {
    throw CommandError("cannot set up the coordinate system " + definition);
  }
  return srs;
}

// The MEM driver takes the address of existing cells as text in a band option.
std::string pointer_option(const void* data) {
  char text[64];
  std::snprintf(text, sizeof text, "DATAPOINTER=%p", data);
  return text;
}

// A MEM dataset over the raster's own cells (no copy).
Dataset wrap(const Raster& raster, const std::string& definition) {
  GDALDriverH driver = GDALGetDriverByName("MEM");
  // Created with no bands, so that GDAL allocates no cells and the only band is the one added
  // below.
  Dataset dataset(GDALCreate(driver, "", raster.columns, raster.rows, 0, GDT_Byte, nullptr));
  if (!dataset) throw CommandError("cannot make a work image: " + last_gdal_error());
  const auto handle = static_cast<GDALDatasetH>(dataset.get());
  // The dataset keeps this bare address: the raster must outlive it, and its cell vector must not
  // be resized meanwhile. With no offsets given, the driver expects tightly packed rows, which is
  // how the raster stores them.
  const std::string pointer = pointer_option(raster.cells.data());
  const char* options[] = {pointer.c_str(), nullptr};
  if (GDALAddBand(handle, GDT_Byte, const_cast<char**>(options)) != CE_None) {
    throw CommandError("cannot make a work image: " + last_gdal_error());
  }
  // GDAL places a raster by its outer north-west corner, not by a cell centre, and the row step is
  // negative because rows run southward.
  double gt[6] = {raster.west_edge(), raster.cell_width, 0, raster.north_edge(), 0,
                  -raster.cell_height};
  GDALSetGeoTransform(handle, gt);
  GDALSetProjection(handle, definition.c_str());
  GDALSetRasterNoDataValue(GDALGetRasterBand(handle, 1), raster.offsite);
  return dataset;
}

// The box of the source's outer edges in the new zone.
Box moved_box(const Raster& source, OGRSpatialReferenceH from, OGRSpatialReferenceH to) {
  // Straight edges become curves in another zone, so the corners alone could miss part of the
  // extent. Points are therefore taken along all four edges, 201 on each, 804 in total.
  CoordinateTransform transform{OCTNewCoordinateTransformation(from, to)};
  if (!transform.handle) throw CommandError("no transformation between the zones");
  const double west = source.west_edge();
  const double north = source.north_edge();
  const double east = west + source.columns * source.cell_width;
  const double south = north - source.rows * source.cell_height;
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i <= kEdgeSamples; ++i) {
    const double t = static_cast<double>(i) / kEdgeSamples;
    const double x = west + t * (east - west);
    const double y = south + t * (north - south);
    // One step adds a point on the north, south, west and east edges, in that order.
    xs.insert(xs.end(), {x, x, west, east});
    ys.insert(ys.end(), {north, south, y, y});
  }
  std::vector<int> ok(xs.size());
  OCTTransformEx(transform.handle, static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr,
                 ok.data());
  Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (size_t i = 0; i < xs.size(); ++i) {
    // A point that could not be transformed is left out rather than failing the whole raster.
    if (!ok[i]) continue;
    box.west = std::min(box.west, xs[i]);
    box.east = std::max(box.east, xs[i]);
    box.south = std::min(box.south, ys[i]);
    box.north = std::max(box.north, ys[i]);
  }
  // When no point was transformed, the box still has its infinite starting values with west above
  // east.
  if (!(box.west <= box.east)) throw CommandError("the raster does not map into the new zone");
  return box;
}

// Widens the box outward to whole cells. With 30 m cells, a box from 500,020 to 500,100 gives
// first column 16,667 and end column 16,670: three columns, the first centred on 16,667.5 * 30 =
// 500,025.
Raster lattice_over(const Box& box, const Raster& source) {
  const double w = source.cell_width;
  const double h = source.cell_height;
  const double first_column = std::floor(box.west / w);
  const double end_column = std::ceil(box.east / w);
  const double top_row = std::ceil(box.north / h);
  const double bottom_row = std::floor(box.south / h);
  const double columns = std::max(1.0, end_column - first_column);
  const double rows = std::max(1.0, top_row - bottom_row);
  // Tested while the counts are still doubles, because a huge value would not fit the conversion
  // to int32_t below.
  if (columns > 32767 || rows > 32767) {
    throw CommandError("the raster in the new zone would need " + std::to_string(rows) +
                       " rows and " + std::to_string(columns) + " columns, over 32767");
  }
  return make_raster(static_cast<int32_t>(rows), static_cast<int32_t>(columns),
                     (first_column + 0.5) * w, (top_row - 0.5) * h, w, h);
}

void check_zone(int zone) {
  if (zone < 1 || zone > 60)
    throw CommandError("UTM zone " + std::to_string(zone) + " is out of range");
}

}  // namespace

Raster change_zone(const Raster& source, int from_zone, int to_zone) {
  check_zone(from_zone);
  check_zone(to_zone);
  if (source.rows <= 0 || source.columns <= 0) throw CommandError("the raster holds no cells");
  // Within one zone the cells are copied as they are, without snapping to the lattice or
  // resampling.
  if (from_zone == to_zone) {
    Raster same = source;
    same.zone = static_cast<int16_t>(to_zone);
    return same;
  }
  QuietGdal quiet;
  ensure_gdal();
  const std::string from_definition =
      utm_definition(from_zone, source.datum, source.short_northings);
  const std::string to_definition = utm_definition(to_zone, source.datum, source.short_northings);
  const SpatialRef from = spatial_ref(from_definition);
  const SpatialRef to = spatial_ref(to_definition);
  const Box box = moved_box(source, static_cast<OGRSpatialReferenceH>(from.get()),
                            static_cast<OGRSpatialReferenceH>(to.get()));

  Raster result = lattice_over(box, source);
  // make_raster filled the cells with the default offsite value, so they are filled again with the
  // source's.
  result.offsite = source.offsite;
  std::fill(result.cells.begin(), result.cells.end(), source.offsite);
  result.zone = static_cast<int16_t>(to_zone);
  result.datum = source.datum;
  result.short_northings = source.short_northings;
  result.frame_known = source.frame_known;
  result.description = source.description;
  result.palette = source.palette;
  result.first_row = source.first_row;
  result.first_column = source.first_column;

  Dataset source_set = wrap(source, from_definition);
  // The warp writes through this dataset into result.cells.
  Dataset result_set = wrap(result, to_definition);
  const std::string nodata = std::to_string(static_cast<int>(source.offsite));
  // Nearest neighbour keeps the original cell values instead of blending them. The offsite value
  // serves as nodata on both sides, so offsite source cells are not copied and target cells
  // without a source stay offsite.
  const char* arguments[] = {"-r",
                             "near",
                             "-srcnodata",
                             nodata.c_str(),
                             "-dstnodata",
                             nodata.c_str(),
                             "-wo",
                             "INIT_DEST=NO_DATA",
                             "-multi",
                             "-wo",
                             "NUM_THREADS=ALL_CPUS",
                             nullptr};
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
  if (options == nullptr) throw CommandError("cannot set up the warp: " + last_gdal_error());
  GDALDatasetH inputs[] = {static_cast<GDALDatasetH>(source_set.get())};
  int usage_error = 0;
  // Given an existing destination, GDALWarp writes into it and returns that same handle, so it
  // needs no separate close.
  GDALDatasetH done = GDALWarp(nullptr, static_cast<GDALDatasetH>(result_set.get()), 1, inputs,
                               options, &usage_error);
  // Freed before the result is checked, so that the throw does not leak the options.
  GDALWarpAppOptionsFree(options);
  if (done == nullptr || usage_error) {
    throw CommandError("the change of zone failed: " + last_gdal_error());
  }
  // Blocks still in GDAL's cache must reach the cells before the raster is returned.
  GDALFlushCache(done);
  return result;
}

// Asks its questions in a fixed order that answers must follow. The new raster is stored only
// after change_zone has returned, so a failed change puts nothing under the new name.
void proj_command(CommandContext& ctx) {
  const std::string old_name = trimmed(ctx.dialogue.ask("Old file: "));
  const long long from_zone = parse_integer(ctx.dialogue.ask("UTM zone of old file: "), "UTM zone");
  const std::string new_name = trimmed(ctx.dialogue.ask("New file: "));
  const std::string description = trimmed(ctx.dialogue.ask("Description:"));
  const long long to_zone = parse_integer(ctx.dialogue.ask("UTM zone of new file: "), "UTM zone");
  if (new_name.empty()) throw CommandError("no new file named");
  // Checked as long long, before the narrowing to int could turn a huge number into a valid zone.
  if (from_zone < 1 || from_zone > 60 || to_zone < 1 || to_zone > 60) {
    throw CommandError("UTM zones " + std::to_string(from_zone) + " and " +
                       std::to_string(to_zone) + ": both must lie in 1 to 60");
  }
  Raster result = change_zone(ctx.workspace.get(old_name), static_cast<int>(from_zone),
                              static_cast<int>(to_zone));
  // An empty answer keeps the description that change_zone copied from the source.
  if (!description.empty()) result.description = description;
  ctx.workspace.put(new_name, std::move(result));
}

}  // namespace vorn::host
