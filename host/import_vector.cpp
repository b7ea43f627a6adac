/*
 * Reads the polygons of a vector file through OGR into plain rings, grouped by feature.
 * read_vector_polygons walks the layers and their features and hands each geometry to collect,
 * which recurses through nested types until it reaches rings or lines that ring_of copies out as
 * checked points. The rings are copies, so they outlive the dataset.
 */
#include "host/import_vector.hpp"

#include <ogr_api.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/command.hpp"
#include "host/coordinates.hpp"

namespace vorn::host {

namespace {

constexpr double kClosedTolerance = 1e-6;  // metres between the ends of a closed polyline

struct FeatureDestroyer {
  void operator()(void* feature) const { OGR_F_Destroy(static_cast<OGRFeatureH>(feature)); }
};
using Feature = std::unique_ptr<void, FeatureDestroyer>;

struct GeometryDestroyer {
  void operator()(void* geometry) const {
    OGR_G_DestroyGeometry(static_cast<OGRGeometryH>(geometry));
  }
};
using Geometry = std::unique_ptr<void, GeometryDestroyer>;

// `source` names the file in a refusal: "shapefile PARK.SHP".
Ring ring_of(OGRGeometryH line, const std::string& source) {
  Ring ring;
  const int n = OGR_G_GetPointCount(line);
  ring.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const MapPoint p{OGR_G_GetX(line, i), OGR_G_GetY(line, i)};
    check_coordinate(p.x, source, "vertex easting");
    check_coordinate(p.y, source, "vertex northing");
    ring.push_back(p);
  }
  // The closing edge is implied: drop a repeated first point at the end.
  if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
    // A square stored as five points comes back as four.
    ring.pop_back();
  }
  return ring;
}

bool is_closed(OGRGeometryH line) {
  const int n = OGR_G_GetPointCount(line);
  // Four points are the least for a closed shape, three corners and the first repeated, so an
  // out-and-back line A, B, A does not count as closed.
  if (n < 4) return false;
  return std::fabs(OGR_G_GetX(line, 0) - OGR_G_GetX(line, n - 1)) <= kClosedTolerance &&
         std::fabs(OGR_G_GetY(line, 0) - OGR_G_GetY(line, n - 1)) <= kClosedTolerance;
}

void collect(OGRGeometryH geometry, ClosedLines closed_lines, const std::string& source,
             std::vector<Ring>& rings) {
  // Flattening drops the Z and M variants, so a 3D polygon takes the same case as a flat one.
  const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(geometry));
  switch (type) {
    case wkbPolygon:
    case wkbTriangle:
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i) {
        Ring ring = ring_of(OGR_G_GetGeometryRef(geometry, i), source);
        // A ring left with fewer than three corners encloses nothing and is dropped: points A, B,
        // A shrink to A, B in ring_of.
        if (ring.size() >= 3) rings.push_back(std::move(ring));
      }
      return;
    case wkbMultiPolygon:
    case wkbGeometryCollection:
    case wkbMultiLineString:
    case wkbPolyhedralSurface:
    case wkbTIN:
    case wkbMultiSurface:
    case wkbMultiCurve:
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i) {
        collect(OGR_G_GetGeometryRef(geometry, i), closed_lines, source, rings);
      }
      return;
    case wkbLineString:
      if (closed_lines == ClosedLines::as_rings && is_closed(geometry)) {
        rings.push_back(ring_of(geometry, source));
      }
      return;
    case wkbCurvePolygon:
    case wkbCircularString:
    case wkbCompoundCurve: {
      // OGR returns a new geometry here, so it is owned and destroyed on leaving the case. Arcs
      // become straight segments at the default step, and the result is a polygon or a line
      // string, which the recursion takes by its own case.
      Geometry linear(OGR_G_GetLinearGeometry(geometry, 0, nullptr));
      if (linear) collect(static_cast<OGRGeometryH>(linear.get()), closed_lines, source, rings);
      return;
    }
    default:
      return;
  }
}

}  // namespace

VectorPolygons read_vector_polygons(std::string_view dos_name, std::string_view kind,
                                    ClosedLines closed_lines) {
  const std::string name(dos_name);
  // Declared before the dataset, so it is destroyed after it and still in force while the dataset
  // closes.
  QuietGdal quiet;
  Dataset dataset = open_vector(dos_name);
  if (!dataset) {
    throw CommandError(std::string(kind) + " " + name + " cannot be read: " + last_gdal_error());
  }
  const auto handle = static_cast<GDALDatasetH>(dataset.get());
  VectorPolygons result;
  for (int l = 0; l < GDALDatasetGetLayerCount(handle); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(handle, l);
    // The first layer with a usable UTM system sets zone and datum for the whole file; layers
    // after it are not asked.
    if (!result.where) {
      // A boundary's numbers are UTM metres whatever its .prj says; only a
      // UTM system there tells the zone and datum.
      if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer)) {
        try {
          result.where = utm_zone_datum(srs, std::string(kind) + " " + name);
        } catch (const CommandError&) {
          result.where.reset();
        }
      }
    }
    OGR_L_ResetReading(layer);
    while (Feature feature = Feature(OGR_L_GetNextFeature(layer))) {
      // The geometry belongs to the feature, which is destroyed at the end of each pass, so
      // collect has to copy what it keeps.
      OGRGeometryH geometry = OGR_F_GetGeometryRef(static_cast<OGRFeatureH>(feature.get()));
      if (geometry == nullptr) continue;
      std::vector<Ring> rings;
      collect(geometry, closed_lines, std::string(kind) + " " + name, rings);
      // A feature that yields no ring leaves no entry, so callers can take an empty list to mean
      // no polygons at all.
      if (!rings.empty()) result.features.push_back(std::move(rings));
    }
  }
  return result;
}

std::vector<Ring> all_rings(const VectorPolygons& polygons) {
  std::vector<Ring> rings;
  for (const auto& feature : polygons.features)
    rings.insert(rings.end(), feature.begin(), feature.end());
  return rings;
}

}  // namespace vorn::host
