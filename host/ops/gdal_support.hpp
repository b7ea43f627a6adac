#pragma once
// What the commands that use GDAL share: owners for its handles, its
// messages, its drivers, and the reading and writing of UTM coordinate
// systems.
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/ops/utm_definition.hpp"
#include "host/ops/zone_datum.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// The one owner of a GDAL or OGR handle: frees it with `Free` when it goes.
template <typename Handle, auto Free>
struct GdalFree {
  void operator()(Handle handle) const { Free(handle); }
};
template <typename Handle, auto Free>
using GdalOwner = std::unique_ptr<std::remove_pointer_t<Handle>, GdalFree<Handle, Free>>;

using Dataset = GdalOwner<GDALDatasetH, GDALClose>;
using SpatialRef = GdalOwner<OGRSpatialReferenceH, OSRRelease>;
using Transform = GdalOwner<OGRCoordinateTransformationH, OCTDestroyCoordinateTransformation>;
using Feature = GdalOwner<OGRFeatureH, OGR_F_Destroy>;
using Geometry = GdalOwner<OGRGeometryH, OGR_G_DestroyGeometry>;

// While alive, GDAL's own messages are kept off the console; the last one is
// still available through last_gdal_error().
class QuietGdal {
 public:
  QuietGdal();
  ~QuietGdal();
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
};

// GDAL's last error text, or "" when none.
std::string last_gdal_error();
// ": " and GDAL's last error text, or "" when GDAL gave none: a message never
// ends in an empty reason.
std::string last_gdal_reason();

// Registers the GDAL drivers the commands use (cheap when already done).
void ensure_gdal();

// Opens a raster or vector file by its DOS name; nullptr when GDAL cannot.
Dataset open_raster(std::string_view dos_name);
Dataset open_vector(std::string_view dos_name);

// NAD27 or NAD83 (WGS 84 counting as NAD83) for a coordinate system; one that
// names no datum goes by its ellipsoid. Throws CommandError for other datums.
Datum datum_family(OGRSpatialReferenceH srs, std::string_view what);

// The UTM zone and datum of a projected coordinate system. A system that names
// no datum counts as NAD27 unless its ellipsoid is GRS 80; WGS 84 counts as
// NAD83 (they differ by less than the cell sizes here). Throws CommandError
// when the system is not UTM (north, metres) or names another datum.
ZoneDatum utm_zone_datum(OGRSpatialReferenceH srs, std::string_view what);

}  // namespace vorn::host
