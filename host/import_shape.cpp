/*
 * Turns shapefile and DXF polygons into a raster in the workspace or a DGT polygon file on disk.
 * Each command asks its questions first, then a conversion function reads the source through
 * read_vector_polygons and refuses one without polygons; storing the result comes last, so a
 * failed read stores nothing. The raster path keeps features apart while filling, the DGT path
 * flattens them into one list of rings.
 */
#include "host/import_shape.hpp"

#include <ostream>
#include <string>

#include "host/dxf_check.hpp"
#include "host/import_text.hpp"
#include "host/import_vector.hpp"
#include "host/polygon.hpp"
#include "host/polygon_dgt.hpp"

namespace vorn::host {

namespace {

constexpr uint8_t kInside = 1;        // value of the cells inside a shapefile polygon
constexpr int32_t kPolygonLabel = 1;  // label of the polygon files written here

std::string ask_file(CommandContext& ctx, std::string_view prompt) {
  std::string name = trimmed(ctx.dialogue.ask(prompt));
  if (name.empty()) throw CommandError("no file named on \"" + trimmed(prompt) + "\"");
  return name;
}

void write_polygon_file(CommandContext& ctx, const std::string& source, const std::string& dgt_name,
                        const DgtFile& file) {
  write_dgt(dgt_name, file);
  // One record of a polygon file is its label record, so five records are logged as 4 rings.
  ctx.log << "imp: " << dgt_name << " from " << source << ", " << file.records.size() - 1
          << " rings\n";
}

}  // namespace

Raster rasterize_shapefile(std::string_view dos_name, double cell) {
  const VectorPolygons polygons = read_vector_polygons(dos_name, "shapefile", ClosedLines::ignored);
  if (polygons.features.empty()) {
    throw CommandError("shapefile " + std::string(dos_name) + " has no polygons");
  }
  // The raster has to span every feature, so the rings are flattened for the bounds alone. An
  // empty file must be refused before this, as it has no bounds to take.
  Raster raster = aligned_raster(bounds(all_rings(polygons)), cell);
  // Each feature is a polygon of its own: overlapping features do not cancel.
  for (const auto& feature : polygons.features) fill_rings(feature, kInside, raster);
  if (polygons.where) {
    raster.zone = polygons.where->zone;
    raster.datum = polygons.where->datum;
  }
  // The tools take a boundary's numbers as they stand, in the datum the user
  // names, whatever a .prj says: the raster aligns to the images it clips.
  raster.frame_known = false;
  return raster;
}

DgtFile shapefile_polygon_file(std::string_view dos_name) {
  const VectorPolygons polygons = read_vector_polygons(dos_name, "shapefile", ClosedLines::ignored);
  if (polygons.features.empty()) {
    throw CommandError("shapefile " + std::string(dos_name) + " has no polygons");
  }
  // Feature membership ends here: the rings of all features go out under the single label 1.
  return polygon_file(all_rings(polygons), kPolygonLabel);
}

DgtFile dxf_polygon_file(std::string_view dos_name) {
  // Must come before the OGR read: GDAL's DXF reader can loop for ever on a malformed text
  // drawing, and this refuses such a file first.
  check_dxf_pairs(dos_name);
  const VectorPolygons polygons = read_vector_polygons(dos_name, "DXF", ClosedLines::as_rings);
  if (polygons.features.empty()) {
    throw CommandError("DXF " + std::string(dos_name) + " has no closed polylines or polygons");
  }
  return polygon_file(all_rings(polygons), kPolygonLabel);
}

void import_shape_raster(CommandContext& ctx) {
  std::string shape_name;
  if (!ctx.dialogue.ask_optional("Shape file: ", shape_name)) {
    shape_name = ctx.dialogue.ask("Shape (polygon) file: ");
  }
  shape_name = trimmed(shape_name);
  if (shape_name.empty()) throw CommandError("no shapefile named");
  const std::string vorn_name = ask_file(ctx, "New VORN file: ");
  const std::string description = trimmed(ctx.dialogue.ask("Description: "));
  const double cell = parse_real(ctx.dialogue.ask("Vorn file cell size: "), "cell size");
  Raster raster = rasterize_shapefile(shape_name, cell);
  raster.description = description;
  ctx.workspace.put(vorn_name, std::move(raster));
}

void import_shape_dgt(CommandContext& ctx) {
  const std::string shape_name = ask_file(ctx, "SHAPE file: ");
  const std::string dgt_name = ask_file(ctx, "DGT file: ");
  // The last argument is read and converted before write_polygon_file starts, so an unreadable
  // shapefile leaves an existing DGT file as it was.
  write_polygon_file(ctx, shape_name, dgt_name, shapefile_polygon_file(shape_name));
}

void import_dxf_dgt(CommandContext& ctx) {
  const std::string dxf_name = ask_file(ctx, "DXF file: ");
  const std::string dgt_name = ask_file(ctx, "DGT file: ");
  write_polygon_file(ctx, dxf_name, dgt_name, dxf_polygon_file(dxf_name));
}

}  // namespace vorn::host
