/*
 * Opens rasters and vector files through GDAL and reduces a spatial reference to a northern UTM
 * zone and one of two datum families. Both open functions register the drivers before GDAL sees
 * the translated path, and they open read-only. The zone check runs first and leaves the datum to
 * a match on upper-cased names; a reference that fits neither family ends in a CommandError.
 */
#include "host/ops/gdal_support.hpp"

#include <cpl_error.h>
#include <gdal_frmts.h>
#include <ogrsf_frmts.h>

#include <cctype>
#include <cmath>
#include <mutex>

#include "host/script/command.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Takes a name already in upper case; the first match wins. WGS 84 counts as NAD83: "WGS_1984"
// passes the first two tests and matches the third.
std::optional<Datum> datum_of_name(const std::string& upper_name) {
  if (contains(upper_name, "1927") || contains(upper_name, "NAD27") ||
      contains(upper_name, "NAD_27")) {
    return Datum::nad27;
  }
  if (contains(upper_name, "1983") || contains(upper_name, "NAD83") ||
      contains(upper_name, "NAD_83")) {
    return Datum::nad83;
  }
  if (contains(upper_name, "WGS") && contains(upper_name, "84")) return Datum::nad83;
  return std::nullopt;
}

bool names_no_datum(const std::string& upper_name) {
  return upper_name.empty() || contains(upper_name, "UNKNOWN") || contains(upper_name, "UNNAMED") ||
         contains(upper_name, "USER") || contains(upper_name, "NOT_SPECIFIED") ||
         contains(upper_name, "NOT SPECIFIED");
}

}  // namespace

// The quiet handler prints nothing, but GDAL still records the message; the reset keeps an earlier
// error from being read as a new one. The destructor's pop must meet this push, so these objects
// have to end in reverse order on the same thread.
QuietGdal::QuietGdal() {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLErrorReset();
}

QuietGdal::~QuietGdal() { CPLPopErrorHandler(); }

std::string last_gdal_error() {
  const char* message = CPLGetLastErrorMsg();
  return message ? message : "";
}

std::string last_gdal_reason() {
  const std::string message = last_gdal_error();
  return message.empty() ? "" : ": " + message;
}

void ensure_gdal() {
  // Only the drivers the commands use (TIFF, Erdas LAN, shapefile, DXF):
  // registering every driver GDAL has takes longer than a small run.
  static std::once_flag once;
  // Threads arriving together wait here until the drivers are registered.
  std::call_once(once, [] {
    GDALRegister_GTiff();
    GDALRegister_LAN();
    RegisterOGRShape();
    RegisterOGRDXF();
  });
}

Dataset open_raster(std::string_view dos_name) {
  ensure_gdal();
  const std::string path = host_path(dos_name);
  return Dataset(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

Dataset open_vector(std::string_view dos_name) {
  ensure_gdal();
  const std::string path = host_path(dos_name);
  return Dataset(
      GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

Datum datum_family(OGRSpatialReferenceH srs, std::string_view what) {
  const char* datum = OSRGetAttrValue(srs, "DATUM", 0);
  const std::string name = upper(datum ? datum : "");
  if (auto known = datum_of_name(name)) return *known;
  // Without a usable datum name the ellipsoid decides: "GRS 1980" gives NAD83, while "Clarke 1866"
  // or no ellipsoid at all gives NAD27.
  if (names_no_datum(name)) {
    const char* ellipsoid = OSRGetAttrValue(srs, "SPHEROID", 0);
    const std::string ellipsoid_name = upper(ellipsoid ? ellipsoid : "");
    const bool grs80 = contains(ellipsoid_name, "GRS") && contains(ellipsoid_name, "80");
    const bool wgs84 = contains(ellipsoid_name, "WGS") && contains(ellipsoid_name, "84");
    return grs80 || wgs84 ? Datum::nad83 : Datum::nad27;
  }
  throw CommandError(std::string(what) + " is on datum " + (datum ? datum : "") +
                     ", neither NAD27 nor NAD83");
}

ZoneDatum utm_zone_datum(OGRSpatialReferenceH srs, std::string_view what) {
  int north = 0;
  const int zone = OSRGetUTMZone(srs, &north);
  if (zone == 0 || !north) {
    throw CommandError(std::string(what) + " is not in a northern UTM zone");
  }
  // The figure is metres per unit, so feet (about 0.3048) are refused.
  if (std::fabs(OSRGetLinearUnits(srs, nullptr) - 1.0) > 1e-9) {
    throw CommandError(std::string(what) + " is not in metres");
  }
  ZoneDatum result;
  result.zone = static_cast<int16_t>(zone);
  result.datum = datum_family(srs, what);
  return result;
}

}  // namespace vorn::host
