#pragma once
// The exports of a raster to outside formats, through GDAL. Both write to a
// temporary name first, so a failed export leaves no partial result.
#include <string>

#include "host/io/color_table.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// The raster's coordinate system as WKT.
//   Full northings: EPSG 269zz (NAD83) or 267zz (NAD27), zz the UTM zone.
//   Shortened northings: the same transverse Mercator with a false northing
//   of -4,700,000 m, written out in full without an EPSG code (a reader that
//   knows the code would otherwise drop the changed false northing).
// Throws CommandError for a zone those ranges do not hold.
std::string raster_crs_wkt(const Raster& raster);

// GeoTIFF: 8 bits, `colors` as its palette, pixel-is-area georeferencing on
// the raster's outer cell edges, the offsite value as nodata; and a world
// file beside it (extension "tfw", in the case of the TIFF's extension).
void export_geotiff(const Raster& raster, const ColorTable& colors, const std::string& dos_name);

// Erdas 7.x GIS file, and its trailer (.TRL) holding the colour table:
// record 1 "TRAILER74", records 2-7 the green, red and blue intensities of
// the 256 values, record 8 empty, records 9-16 the histogram (256 32-bit
// counts), 128 bytes a record.
void export_erdas(const Raster& raster, const ColorTable& colors, const std::string& dos_name);

// How an export's cells reach its file. `copied`: GDAL lays the file out
// and writes all but the cells, which are then written into it by this
// code; where GDAL lays it out otherwise, or the cells cannot be written so,
// GDAL writes them after all. `through_gdal`: GDAL is handed the cells. The
// bytes are the same either way. Each returns true when the cells were
// copied in, false when GDAL wrote them.
enum class CellWrites { copied, through_gdal };
// The engine's way: `copied`, unless VORN_ENGINE_EXPORT_THROUGH_GDAL is 1.
CellWrites engine_cell_writes();
bool export_geotiff(const Raster& raster, const ColorTable& colors, const std::string& dos_name,
                    CellWrites way);
bool export_erdas(const Raster& raster, const ColorTable& colors, const std::string& dos_name,
                  CellWrites way);

// `name` with its extension replaced by `extension` (given in upper case),
// matching the case of the old extension.
std::string with_extension(const std::string& name, const std::string& extension);

}  // namespace vorn::host
