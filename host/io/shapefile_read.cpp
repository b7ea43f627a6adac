#include "host/io/shapefile_read.hpp"

#include <geos_c.h>
#include <shapefil.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "host/io/prj_utm.hpp"
#include "host/script/command.hpp"
#include "host/store/coordinates.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// shapelib reports a broken file on stderr unless told otherwise; GDAL, which
// reads such a file instead, gives the message.
void quiet(const char*) {}

SAHooks quiet_hooks() {
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.Error = quiet;
  return hooks;
}

struct ShpClose {
  void operator()(SHPHandle h) const { SHPClose(h); }
};
struct DbfClose {
  void operator()(DBFHandle h) const { DBFClose(h); }
};
struct ShapeFree {
  void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using Shp = std::unique_ptr<std::remove_pointer_t<SHPHandle>, ShpClose>;
using Dbf = std::unique_ptr<std::remove_pointer_t<DBFHandle>, DbfClose>;
using Shape = std::unique_ptr<SHPObject, ShapeFree>;

void geos_quiet(const char*, void*) {}

// A GEOS context and the geometries made in it.
class Geos {
 public:
  Geos() : context_(GEOS_init_r()) {
    GEOSContext_setNoticeMessageHandler_r(context_, geos_quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(context_, geos_quiet, nullptr);
  }
  ~Geos() { GEOS_finish_r(context_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSContextHandle_t get() const { return context_; }

 private:
  GEOSContextHandle_t context_;
};

class Geometry {
 public:
  Geometry(const Geos& geos, GEOSGeometry* g) : geos_(geos), g_(g) {}
  ~Geometry() {
    if (g_ != nullptr) GEOSGeom_destroy_r(geos_.get(), g_);
  }
  Geometry(Geometry&& other) noexcept : geos_(other.geos_), g_(other.g_) { other.g_ = nullptr; }
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;
  Geometry& operator=(Geometry&&) = delete;

  GEOSGeometry* get() const { return g_; }
  GEOSGeometry* release() {
    GEOSGeometry* g = g_;
    g_ = nullptr;
    return g;
  }

 private:
  const Geos& geos_;
  GEOSGeometry* g_;
};

// The polygon of a one-part shape as OGR makes it, when that ring is closed,
// of usable coordinates and valid; nullptr otherwise.
GEOSGeometry* valid_polygon(const Geos& geos, const SHPObject& shape) {
  const int n = shape.nVertices;
  if (n < 4 || shape.panPartStart == nullptr || shape.panPartStart[0] != 0) return nullptr;
  for (int i = 0; i < n; ++i) {
    if (!usable_coordinate(shape.padfX[i]) || !usable_coordinate(shape.padfY[i])) return nullptr;
  }
  if (shape.padfX[0] != shape.padfX[n - 1] || shape.padfY[0] != shape.padfY[n - 1]) return nullptr;
  GEOSContextHandle_t h = geos.get();
  GEOSCoordSequence* points = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
  if (points == nullptr) return nullptr;
  for (int i = 0; i < n; ++i) {
    if (!GEOSCoordSeq_setXY_r(h, points, static_cast<unsigned>(i), shape.padfX[i],
                              shape.padfY[i])) {
      GEOSCoordSeq_destroy_r(h, points);
      return nullptr;
    }
  }
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h, points);
  if (ring == nullptr) return nullptr;
  Geometry polygon(geos, GEOSGeom_createPolygon_r(h, ring, nullptr, 0));
  if (polygon.get() == nullptr) {
    GEOSGeom_destroy_r(h, ring);
    return nullptr;
  }
  if (GEOSisValid_r(h, polygon.get()) != 1) return nullptr;
  return polygon.release();
}

Ring ring_of(const Geos& geos, const GEOSGeometry* line) {
  GEOSContextHandle_t h = geos.get();
  const GEOSCoordSequence* points = GEOSGeom_getCoordSeq_r(h, line);
  unsigned n = 0;
  Ring ring;
  if (points == nullptr || !GEOSCoordSeq_getSize_r(h, points, &n)) return ring;
  ring.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    double x = 0, y = 0;
    GEOSCoordSeq_getXY_r(h, points, i, &x, &y);
    ring.push_back(MapPoint{x, y});
  }
  // The closing edge is implied: drop a repeated first point at the end.
  if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
    ring.pop_back();
  }
  return ring;
}

void append_rings(const Geos& geos, const GEOSGeometry* g, std::vector<Ring>& rings) {
  GEOSContextHandle_t h = geos.get();
  const auto add = [&](const GEOSGeometry* line) {
    Ring ring = ring_of(geos, line);
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  };
  switch (GEOSGeomTypeId_r(h, g)) {
    case GEOS_POLYGON: {
      if (GEOSisEmpty_r(h, g) == 1) return;
      add(GEOSGetExteriorRing_r(h, g));
      const int holes = GEOSGetNumInteriorRings_r(h, g);
      for (int i = 0; i < holes; ++i) add(GEOSGetInteriorRingN_r(h, g, i));
      return;
    }
    case GEOS_MULTIPOLYGON:
    case GEOS_GEOMETRYCOLLECTION: {
      const int parts = GEOSGetNumGeometries_r(h, g);
      for (int i = 0; i < parts; ++i) append_rings(geos, GEOSGetGeometryN_r(h, g, i), rings);
      return;
    }
    default:
      return;
  }
}

// The text of a .prj, or nullopt when it cannot be read.
std::optional<std::string> prj_text(const std::string& name) {
  try {
    return read_whole_file(name);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

// What GDAL would take for the layer's coordinate system: `placed` with its
// datum, or not placed; false when only GDAL can tell.
bool plain_placement(const std::string& path, std::string_view dos_name, bool& placed,
                     Datum& datum) {
  // GDAL's shapefile driver looks for the .prj under these two names; the
  // .PRJ beside the file, found as DOS finds names, is read too.
  const std::string base = path.substr(0, path.size() - 4);
  std::vector<std::string> found;
  for (const char* extension : {".prj", ".PRJ"}) {
    if (file_readable(base + extension)) {
      found.push_back(base + extension);
      break;
    }
  }
  placed = !found.empty();
  const std::string beside = sidecar_prj_name(dos_name);
  if (file_readable(beside)) {
    // Most often the one found above (AREA.SHP's AREA.PRJ): read it once.
    std::error_code error;
    if (found.empty() ||
        !std::filesystem::equivalent(host_path(found.front()), host_path(beside), error))
      found.push_back(beside);
    placed = true;
  }
  for (size_t k = 0; k < found.size(); ++k) {
    const auto text = prj_text(found[k]);
    if (!text) return false;
    const auto named = plain_utm15_prj(*text);
    if (!named) return false;
    if (k == 0) datum = *named;
  }
  return true;
}

// The file shapelib opens for `base` and an extension: the name in lower
// case, else in capitals; "" when neither exists.
std::string beside_file(const std::string& base, const char* lower, const char* capitals) {
  for (const char* extension : {lower, capitals}) {
    std::error_code error;
    if (std::filesystem::exists(base + extension, error)) return base + extension;
  }
  return "";
}

// Whether a .shp or .shx has the header of a polygon file that says its own
// length: GDAL refuses a file of another magic number, and of one whose
// header disagrees with the file it would make its own guesses.
bool plain_header(const std::string& name) {
  if (name.empty()) return false;
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  if (error || size < 100 || size > (uintmax_t{1} << 31)) return false;
  std::string header(100, '\0');
  try {
    auto file = File::try_open(name, File::Mode::read);
    if (!file) return false;
    file->read_exact(header.data(), header.size());
  } catch (const RuntimeError&) {
    return false;
  }
  const auto byte = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<uint8_t>(header[k]));
  };
  const uint32_t code = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  const uint32_t words = byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
  const uint32_t type = byte(32) | byte(33) << 8 | byte(34) << 16 | byte(35) << 24;
  return code == 9994 && uintmax_t{words} * 2 == size && type == SHPT_POLYGON;
}

// Whether the table shapelib opened (the .dbf, else the .DBF, beside the
// .shp) holds every record its header counts.
bool whole_table(const std::string& path, const DBFInfo& table) {
  const std::string base = path.substr(0, path.size() - 4);
  for (const char* extension : {".dbf", ".DBF"}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(base + extension, error);
    if (error) continue;
    const auto needed =
        static_cast<uintmax_t>(table.nHeaderLength) +
        static_cast<uintmax_t>(table.nRecords) * static_cast<uintmax_t>(table.nRecordLength);
    return table.nHeaderLength > 0 && table.nRecordLength > 0 && size >= needed;
  }
  return false;
}

}  // namespace

std::optional<VectorPolygons> read_plain_shapefile(std::string_view dos_name) {
  const std::string path = host_path(dos_name);
  if (path.size() < 4 || (!path.ends_with(".shp") && !path.ends_with(".SHP"))) return std::nullopt;
  if (!file_readable(path)) return std::nullopt;
  bool placed = false;
  Datum datum = Datum::nad27;
  if (!plain_placement(path, dos_name, placed, datum)) return std::nullopt;

  const std::string base = path.substr(0, path.size() - 4);
  if (!plain_header(beside_file(base, ".shp", ".SHP")) ||
      !plain_header(beside_file(base, ".shx", ".SHX"))) {
    return std::nullopt;
  }

  SAHooks hooks = quiet_hooks();
  const Shp shp(SHPOpenLL(path.c_str(), "rb", &hooks));
  if (!shp) return std::nullopt;
  // Without its table, or with one of another length, GDAL decides.
  const Dbf dbf(DBFOpenLL(path.c_str(), "rb", &hooks));
  if (!dbf) return std::nullopt;
  int records = 0, type = 0;
  double low[4], high[4];
  SHPGetInfo(shp.get(), &records, &type, low, high);
  if (records < 0 || DBFGetRecordCount(dbf.get()) != records) return std::nullopt;
  // GDAL stops at a record the table cannot give; shapelib's check of a
  // deleted record would take it for a kept one.
  if (!whole_table(path, *dbf)) return std::nullopt;

  const Geos geos;
  GEOSContextHandle_t h = geos.get();
  std::vector<Geometry> polygons;
  for (int i = 0; i < records; ++i) {
    // GDAL leaves out the shapes of deleted records.
    if (DBFIsRecordDeleted(dbf.get(), i)) continue;
    const Shape shape(SHPReadObject(shp.get(), i));
    if (!shape) return std::nullopt;
    if (shape->nSHPType == SHPT_NULL) continue;
    if (shape->nSHPType != SHPT_POLYGON) return std::nullopt;
    if (shape->nParts == 0) continue;  // no geometry to GDAL either
    // Holes and parts are grouped into polygons by GDAL's rules: it reads those.
    if (shape->nParts != 1) return std::nullopt;
    GEOSGeometry* polygon = valid_polygon(geos, *shape);
    if (polygon == nullptr) return std::nullopt;
    polygons.emplace_back(geos, polygon);
  }

  VectorPolygons result;
  if (placed) result.where = ZoneDatum{15, datum};
  if (polygons.empty()) return result;
  std::vector<GEOSGeometry*> parts;
  parts.reserve(polygons.size());
  for (Geometry& p : polygons) parts.push_back(p.get());
  Geometry shapes(geos, GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(),
                                                    static_cast<unsigned>(parts.size())));
  if (shapes.get() == nullptr) return std::nullopt;
  // The collection owns its parts now.
  for (Geometry& p : polygons) p.release();
  // Several shapes cover their union: overlaps and repeats count once.
  const Geometry area(geos, GEOSUnionCascaded_r(h, shapes.get()));
  if (area.get() == nullptr) return std::nullopt;
  append_rings(geos, area.get(), result.rings);
  if (!placed && !result.rings.empty() && !plausible_utm(bounds(result.rings))) return std::nullopt;
  return result;
}

}  // namespace vorn::host
