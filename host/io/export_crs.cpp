/*
 * Turns a raster's datum, zone and northing style into WKT, and derives side file names from an
 * export's name. The two functions share no state: the first builds a spatial reference for GDAL's
 * dataset, the second works on text alone.
 */
#include <ogr_spatialref.h>

#include <memory>
#include <string>

#include "geodesy/geodesy.hpp"
#include "host/io/exports.hpp"
#include "host/ops/header_edit.hpp"
#include "host/script/command.hpp"

namespace vorn::host {

namespace {

constexpr int kNad83UtmBase = 26900;  // EPSG 26901-26923: NAD83 / UTM zones 1N-23N
constexpr int kNad27UtmBase = 26700;  // EPSG 26701-26722: NAD27 / UTM zones 1N-22N

}  // namespace

std::string raster_crs_wkt(const Raster& r) {
  bool nad83 = r.datum == Datum::nad83;
  int max_zone = nad83 ? 23 : 22;
  // The zone limit keeps the sum within the codes for northern zones: NAD83 zone 13 gives 26913,
  // while NAD27 zone 23 is refused.
  if (r.zone < 1 || r.zone > max_zone)
    throw CommandError("no coordinate system for UTM zone " + std::to_string(r.zone) + " on NAD" +
                       (nad83 ? "83" : "27"));
  OGRSpatialReference srs;
  if (!r.short_northings) {
    if (srs.importFromEPSG((nad83 ? kNad83UtmBase : kNad27UtmBase) + r.zone) != OGRERR_NONE)
      throw CommandError("the coordinate system database has no EPSG " +
                         std::to_string((nad83 ? kNad83UtmBase : kNad27UtmBase) + r.zone));
  } else {
    std::string name = std::string(nad83 ? "NAD83" : "NAD27") + " / UTM zone " +
                       std::to_string(r.zone) + "N, northings less " +
                       std::to_string(geodesy::shortened_northing_offset) + " m";
    srs.SetProjCS(name.c_str());
    srs.SetWellKnownGeogCS(nad83 ? "NAD83" : "NAD27");
    srs.SetTM(0, central_meridian_degrees(r.zone), geodesy::k0, geodesy::false_easting,
              -geodesy::shortened_northing_offset);
    srs.SetLinearUnits(SRS_UL_METER, 1.0);
  }
  char* wkt = nullptr;
  const char* options[] = {"FORMAT=WKT1", nullptr};
  if (srs.exportToWkt(&wkt, options) != OGRERR_NONE || wkt == nullptr) {
    CPLFree(wkt);
    throw CommandError("the coordinate system could not be written");
  }
  // GDAL allocates the text, so it is copied before CPLFree releases it.
  std::string out(wkt);
  CPLFree(wkt);
  return out;
}

std::string with_extension(const std::string& name, const std::string& extension) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  std::string stem = name;
  bool lower = false;
  // A dot before the last slash belongs to a directory: "a.b/map" has no extension and becomes
  // "a.b/map.TFW".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = name.substr(0, dot);
    // The first character after the dot decides the case: "map.tif" gives "map.tfw", but
    // "map.TIF", "map." and "map.7z" give "TFW".
    lower = dot + 1 < name.size() && std::islower(static_cast<unsigned char>(name[dot + 1]));
  }
  std::string ext = extension;
  if (lower)
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + "." + ext;
}

}  // namespace vorn::host
