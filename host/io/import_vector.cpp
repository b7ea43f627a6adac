/*
 * Turns the closed shapes of a vector file into plain rings of points, in UTM zone 15 metres where
 * a coordinate system is known. Each layer gets a placement from its own system or a .prj beside
 * the file, and each feature's vertices are checked, then reprojected if needed. The collecting
 * functions break the geometry down to single valid polygons and gather them in one shared
 * multipolygon. After the last layer that multipolygon is unioned, and the rings are read from the
 * union, so overlaps between layers merge as well.
 */
#include "host/io/import_vector.hpp"

#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "host/script/command.hpp"
#include "host/store/coordinates.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

constexpr double kClosedTolerance = 1e-6;  // metres between the ends of a closed polyline

constexpr int kUtm15Nad27 = 26715;
constexpr int kUtm15Nad83 = 26915;

OGRGeometryH raw(const Geometry& g) { return g.get(); }

Ring ring_of(OGRGeometryH line) {
  Ring ring;
  const int n = OGR_G_GetPointCount(line);
  ring.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ring.push_back(MapPoint{OGR_G_GetX(line, i), OGR_G_GetY(line, i)});
  // The closing edge is implied: drop a repeated first point at the end.
  if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
    // A square stored as five points leaves with four, so the minimum of three in append_rings
    // counts corners without the repeat.
    ring.pop_back();
  }
  return ring;
}

bool is_closed(OGRGeometryH line) {
  const int n = OGR_G_GetPointCount(line);
  // Four points are the least a closed triangle takes: three corners and the first one again.
  if (n < 4) return false;
  return std::fabs(OGR_G_GetX(line, 0) - OGR_G_GetX(line, n - 1)) <= kClosedTolerance &&
         std::fabs(OGR_G_GetY(line, 0) - OGR_G_GetY(line, n - 1)) <= kClosedTolerance;
}

// The polygon a closed polyline encloses.
Geometry polygon_of_line(OGRGeometryH line) {
  Geometry ring(OGR_G_CreateGeometry(wkbLinearRing));
  const int n = OGR_G_GetPointCount(line);
  for (int i = 0; i < n; ++i)
    OGR_G_AddPoint_2D(raw(ring), OGR_G_GetX(line, i), OGR_G_GetY(line, i));
  // is_closed lets the ends lie slightly apart, while a ring has to end exactly on its first
  // point. A line that already ends there only gains a duplicate, which encloses nothing more.
  OGR_G_AddPoint_2D(raw(ring), OGR_G_GetX(line, 0), OGR_G_GetY(line, 0));
  Geometry polygon(OGR_G_CreateGeometry(wkbPolygon));
  // The polygon takes ownership of the ring, hence the release: otherwise both handles would free
  // it.
  OGR_G_AddGeometryDirectly(raw(polygon), static_cast<OGRGeometryH>(ring.release()));
  return polygon;
}

// Adds the polygonal parts of `geometry` to the multipolygon `into`.
void add_polygons(OGRGeometryH geometry, OGRGeometryH into) {
  switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
    case wkbPolygon:
      // This call stores a copy, so the caller still owns and frees `geometry`.
      OGR_G_AddGeometry(into, geometry);
      return;
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
        add_polygons(OGR_G_GetGeometryRef(geometry, i), into);
      return;
    default:
      return;  // lines and points left by a repair enclose nothing
  }
}

// One shape, flat and valid (a self-crossing ring or overlapping parts are
// repaired into the area they outline), into `into`.
void add_shape(Geometry shape, OGRGeometryH into) {
  // Flattening changes the geometry in place, which is why callers pass a copy or a newly built
  // shape.
  OGR_G_FlattenTo2D(raw(shape));
  if (OGR_G_IsValid(raw(shape))) {
    add_polygons(raw(shape), into);
    return;
  }
  Geometry valid(OGR_G_MakeValid(raw(shape)));
  if (valid) add_polygons(raw(valid), into);
}

// Descends through nested geometry until it reaches single shapes, each validated on its own by
// add_shape. Open lines and points add nothing, and closed lines count only when `closed_lines`
// asks for them.
void collect(OGRGeometryH geometry, ClosedLines closed_lines, OGRGeometryH into) {
  switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
    case wkbPolygon:
      add_shape(Geometry(OGR_G_Clone(geometry)), into);
      return;
    case wkbTriangle:
      // The conversion consumes the clone and returns a new handle, so only the result needs an
      // owner.
      add_shape(Geometry(OGR_G_ForceToPolygon(OGR_G_Clone(geometry))), into);
      return;
    case wkbMultiPolygon:
      // Parts of one feature may overlap: each part counts on its own.
    case wkbGeometryCollection:
    case wkbMultiLineString:
    case wkbPolyhedralSurface:
    case wkbTIN:
    case wkbMultiSurface:
    case wkbMultiCurve:
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i) {
        collect(OGR_G_GetGeometryRef(geometry, i), closed_lines, into);
      }
      return;
    case wkbLineString:
      if (closed_lines == ClosedLines::as_rings && is_closed(geometry)) {
        add_shape(polygon_of_line(geometry), into);
      }
      return;
    case wkbCurvePolygon:
    case wkbCircularString:
    case wkbCompoundCurve: {
      // Arcs become chains of short segments, 0 choosing GDAL's default step. The result is an
      // ordinary polygon or line string, so the recursive call ends in one of the cases above.
      Geometry linear(OGR_G_GetLinearGeometry(geometry, 0, nullptr));
      if (linear) collect(raw(linear), closed_lines, into);
      return;
    }
    default:
      return;
  }
}

// Every vertex of the shape, its parts' included, is a usable coordinate:
// NaN and huge ones are refused before the geometry library meets them.
void check_vertices(OGRGeometryH geometry, const std::string& what) {
  // A polygon reports no points of its own; its rings are reached as sub-geometries by the
  // recursion below.
  const int n = OGR_G_GetPointCount(geometry);
  for (int i = 0; i < n; ++i) {
    check_coordinate(OGR_G_GetX(geometry, i), what, "vertex easting");
    check_coordinate(OGR_G_GetY(geometry, i), what, "vertex northing");
  }
  for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
    check_vertices(OGR_G_GetGeometryRef(geometry, i), what);
}

// Outer rings and holes go into the same flat list with nothing to tell them apart, each polygon's
// outer ring ahead of its holes.
void append_rings(OGRGeometryH geometry, std::vector<Ring>& rings) {
  switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
    case wkbPolygon:
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i) {
        Ring ring = ring_of(OGR_G_GetGeometryRef(geometry, i));
        if (ring.size() >= 3) rings.push_back(std::move(ring));
      }
      return;
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
        append_rings(OGR_G_GetGeometryRef(geometry, i), rings);
      return;
    default:
      return;
  }
}

// A DXF names no coordinate system itself; a .prj of the same name beside it may.
SpatialRef sidecar_prj(std::string_view dos_name) {
  const std::string prj = sidecar_prj_name(dos_name);
  if (!file_readable(prj)) return nullptr;
  std::string text;
  try {
    text = read_whole_file(prj);
  } catch (const RuntimeError&) {
    // A .prj that cannot be read counts as absent, whereas one whose text GDAL rejects stops the
    // import.
    return nullptr;
  }
  SpatialRef srs(OSRNewSpatialReference(nullptr));
  if (OSRSetFromUserInput(static_cast<OGRSpatialReferenceH>(srs.get()), text.c_str()) !=
      OGRERR_NONE) {
    throw CommandError(prj + " names no coordinate system GDAL knows" + last_gdal_reason());
  }
  return srs;
}

// What the shapes of a layer in `srs` need: nothing when they are UTM zone 15
// metres already; otherwise the transformation into zone 15 on their datum family.
struct Placement {
  // Set whether or not a transformation is needed; a null `transform` means the coordinates are
  // used as they stand, and `note` is then empty.
  std::optional<ZoneDatum> where;
  Transform transform;
  std::string note;
};

Placement placement_of(OGRSpatialReferenceH srs, const std::string& what) {
  Placement placement;
  int north = 0;
  // The zone alone is not enough: zone 15 in feet, or on the southern hemisphere, still goes
  // through the transformation.
  const bool utm15 = OSRGetUTMZone(srs, &north) == 15 && north &&
                     std::fabs(OSRGetLinearUnits(srs, nullptr) - 1.0) <= 1e-9;
  const Datum datum = datum_family(srs, what);
  placement.where = ZoneDatum{15, datum};
  if (utm15) return placement;
  const int epsg = datum == Datum::nad27 ? kUtm15Nad27 : kUtm15Nad83;
  SpatialRef target(OSRNewSpatialReference(nullptr));
  auto target_ref = static_cast<OGRSpatialReferenceH>(target.get());
  OSRImportFromEPSG(target_ref, epsg);
  // Keeps x as easting or longitude on both sides. Without it, a system defined latitude first,
  // such as EPSG:4326, would have its axes swapped.
  OSRSetAxisMappingStrategy(target_ref, OAMS_TRADITIONAL_GIS_ORDER);
  // The layer owns `srs`, so the axis order is set on a clone.
  SpatialRef source(OSRClone(srs));
  auto source_ref = static_cast<OGRSpatialReferenceH>(source.get());
  OSRSetAxisMappingStrategy(source_ref, OAMS_TRADITIONAL_GIS_ORDER);
  placement.transform.reset(OCTNewCoordinateTransformation(source_ref, target_ref));
  if (!placement.transform) {
    throw CommandError(what + " cannot be reprojected into EPSG:" + std::to_string(epsg) +
                       last_gdal_reason());
  }
  const char* name = OSRGetName(srs);
  placement.note = what + ": reprojected from " + (name ? name : "its coordinate system") +
                   " into UTM zone 15 (EPSG:" + std::to_string(epsg) + ")";
  return placement;
}

}  // namespace

VectorPolygons read_vector_polygons(std::string_view dos_name, std::string_view kind,
                                    ClosedLines closed_lines, std::ostream& notes) {
  const std::string name(dos_name);
  const std::string what = std::string(kind) + " " + name;
  QuietGdal quiet;
  Dataset dataset = open_vector(dos_name);
  if (!dataset) {
    throw CommandError(what + " cannot be read" + last_gdal_reason());
  }
  const auto handle = static_cast<GDALDatasetH>(dataset.get());
  // Held until the function returns, because the layer loop borrows its raw handle.
  const SpatialRef beside = sidecar_prj(dos_name);
  VectorPolygons result;
  Geometry shapes(OGR_G_CreateGeometry(wkbMultiPolygon));
  bool placed = false;
  // Notes already written, so that several layers in one system report their reprojection once.
  std::vector<std::string> said;
  for (int l = 0; l < GDALDatasetGetLayerCount(handle); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(handle, l);
    OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer);
    // A layer's own system wins; the .prj only fills in for a layer without one.
    if (srs == nullptr) srs = static_cast<OGRSpatialReferenceH>(beside.get());
    Placement placement;
    if (srs != nullptr) {
      placement = placement_of(srs, what);
      placed = true;
      if (!result.where) result.where = placement.where;
      if (!placement.note.empty() &&
          std::find(said.begin(), said.end(), placement.note) == said.end()) {
        notes << placement.note << '\n';
        said.push_back(placement.note);
      }
    }
    OGR_L_ResetReading(layer);
    while (Feature feature = Feature(OGR_L_GetNextFeature(layer))) {
      OGRGeometryH geometry = OGR_F_GetGeometryRef(static_cast<OGRFeatureH>(feature.get()));
      if (geometry == nullptr) continue;
      check_vertices(geometry, what);
      if (placement.transform) {
        // The feature owns its geometry, so the transformation works on a copy.
        Geometry moved(OGR_G_Clone(geometry));
        if (OGR_G_Transform(raw(moved), static_cast<OGRCoordinateTransformationH>(
                                            placement.transform.get())) != OGRERR_NONE) {
          throw CommandError(what + ": a shape cannot be reprojected into UTM zone 15");
        }
        collect(raw(moved), closed_lines, raw(shapes));
      } else {
        collect(geometry, closed_lines, raw(shapes));
      }
    }
  }
  // No shapes is not an error here: the caller gets empty `rings`, though `where` may be set.
  if (OGR_G_GetGeometryCount(raw(shapes)) == 0) return result;
  // Several shapes cover their union: overlaps and repeats count once.
  Geometry area(OGR_G_UnionCascaded(raw(shapes)));
  if (!area) {
    throw CommandError(what + ": the union of its shapes failed" + last_gdal_reason());
  }
  append_rings(raw(area), result.rings);
  // With no system named by any layer or .prj, the numbers themselves are the only evidence of UTM
  // metres, so their bounding box is tested. Empty rings are skipped, having no bounds to test.
  if (!placed && !result.rings.empty()) require_plausible_utm(bounds(result.rings), what);
  return result;
}

}  // namespace vorn::host
