/*
 * Builds a wavy ring of whole-metre points around the area centre, answers inside and distance
 * questions about it, and writes it as a shapefile, a DXF drawing or a DGT file. The ring travels
 * without its closing point: the two geometric functions close it by pairing the last vertex with
 * the first, and the writers append the first vertex again. Shapefile and DXF share one GDAL
 * routine, while the DGT form is filled in as records and handed to the engine's writer.
 */
#include "sampledata/boundary_files.hpp"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "host/io/dgt_file.hpp"
#include "sampledata/landscape.hpp"

namespace vorn::sample {

std::vector<Xy> area_outline(double radius) {
  constexpr int vertices = 40;
  GroundPoint c = area_centre();
  std::vector<Xy> out;
  for (int i = 0; i < vertices; ++i) {
    double t = -2 * M_PI * i / vertices;  // clockwise, as shapefiles keep outer rings
    // The three waves add up to at most 0.40, so r stays between 0.6 and 1.4 times the radius and
    // cannot reach zero. At i = 0 the factor is about 1.206, which for radius 900 puts the first
    // vertex some 1085 m east of the centre.
    double r = radius * (1 + 0.22 * std::sin(3 * t + 0.4) + 0.12 * std::cos(5 * t) +
                         0.06 * std::sin(11 * t));
    out.push_back({std::round(c.x + r * std::cos(t)), std::round(c.y + r * std::sin(t))});
  }
  return out;
}

bool inside_outline(const std::vector<Xy>& poly, Xy p) {
  bool inside = false;
  // j trails i and starts at the last vertex, so the closing edge is tested too. An empty ring
  // never enters the loop and gives false.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Xy &a = poly[i], &b = poly[j];
    // An edge counts only if exactly one end lies above p, which skips level edges and so keeps
    // the divisor from being zero. For the edge (0,0) to (10,10) and p = (3,5) the crossing is at
    // x = 5, right of p, and the state flips.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

double distance_to_outline(const std::vector<Xy>& poly, Xy p) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Xy &a = poly[j], &b = poly[i];
    double dx = b.x - a.x, dy = b.y - a.y;
    // t is the nearest point's place along the edge, held to its ends: for (0,0) to (10,0) and p =
    // (13,4), 1.3 becomes 1 and the distance is 5. Neighbouring vertices must differ, as the
    // squared edge length is the divisor.
    double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

namespace {

// Closing also flushes the data, so the files are complete only once the owning pointer in
// write_vector is gone; write_shapefile renames them after that.
struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};

void write_vector(const std::string& driver_name, const std::string& path,
                  const std::vector<Xy>& outline, bool as_polygon) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name.c_str());
  if (driver == nullptr) throw std::runtime_error("GDAL has no " + driver_name + " driver");
  std::unique_ptr<GDALDataset, DatasetCloser> ds(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) throw std::runtime_error("cannot create " + path);
  OGRSpatialReference srs;
  srs.importFromEPSG(utm_epsg(Datum::nad83, 15));
  OGRLayer* layer = ds->CreateLayer("area", &srs, as_polygon ? wkbPolygon : wkbLineString, nullptr);
  if (layer == nullptr) throw std::runtime_error("cannot create a layer in " + path);
  if (as_polygon) {
    OGRFieldDefn name("NAME", OFTString);
    layer->CreateField(&name);
  }
  OGRFeature feature(layer->GetLayerDefn());
  if (as_polygon) feature.SetField("NAME", "SAMPLE AREA");
  OGRLinearRing ring;
  for (const Xy& p : outline) ring.addPoint(p.x, p.y);
  ring.addPoint(outline.front().x, outline.front().y);
  if (as_polygon) {
    OGRPolygon polygon;
    polygon.addRing(&ring);
    feature.SetGeometry(&polygon);
  } else {
    OGRLineString line;
    line.addSubLineString(&ring);
    feature.SetGeometry(&line);
  }
  if (layer->CreateFeature(&feature) != OGRERR_NONE)
    throw std::runtime_error("cannot write the outline to " + path);
}

}  // namespace

void write_shapefile(const std::string& path, const std::vector<Xy>& outline) {
  // The writer picks lower-case extensions for the companion files; DOS
  // names are upper case, as the CD and the tools write them.
  std::filesystem::path p(path);
  // The extension given by the caller is dropped: AREA.SHP is first written as AREA.shp and then
  // renamed.
  std::filesystem::path stem = p.parent_path() / p.stem();
  write_vector("ESRI Shapefile", stem.string() + ".shp", outline, true);
  for (const char* ext : {"shp", "shx", "dbf", "prj"}) {
    std::string upper = ext;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::filesystem::path from = stem.string() + "." + ext, to = stem.string() + "." + upper;
    if (std::filesystem::exists(from)) std::filesystem::rename(from, to);
  }
}

void write_dxf(const std::string& path, const std::vector<Xy>& outline) {
  // Written as a closed line: drawing programs keep area outlines as closed
  // polylines rather than hatches.
  write_vector("DXF", path, outline, false);
}

void write_dgt(const std::string& path, const std::vector<Xy>& outline, bool shorten, int label) {
  // The extra one is the repeated first vertex, so 249 vertices still fit and 250 are refused.
  if (outline.size() + 1 > max_dgt_points)
    throw std::invalid_argument("outline too long for one DGT record the tools can hold");
  double dy = shorten ? northing_shortening : 0;
  host::DgtFile file;
  file.west = file.east = outline[0].x;
  file.south = file.north = outline[0].y - dy;
  for (const Xy& p : outline) {
    file.west = std::min(file.west, p.x), file.east = std::max(file.east, p.x);
    file.south = std::min(file.south, p.y - dy), file.north = std::max(file.north, p.y - dy);
  }
  // One line record holding the closed ring, then the label record.
  host::DgtRecord ring;
  // Points and box are shifted by the same dy, so offsets from the box's south edge do not depend
  // on shorten.
  for (const Xy& p : outline) ring.points.emplace_back(p.x, p.y - dy);
  ring.points.emplace_back(outline.front().x, outline.front().y - dy);
  host::DgtRecord label_record;
  label_record.label = label;
  file.records = {ring, label_record};
  // The engine's writer takes DOS names; a host path passes through unchanged.
  host::write_dgt(path, file);
}

}  // namespace vorn::sample
