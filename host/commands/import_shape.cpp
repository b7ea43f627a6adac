/*
 * Turns shapefile and DXF polygons into either a workspace raster or a DGT polygon file. Both
 * routes read the shapes through read_vector_file, which prefers the small shapefile module and
 * falls back to GDAL, and both refuse a file that yields no rings. The raster route builds a
 * header around the rings and attaches them as an outline, leaving the painting of cells until
 * they are needed. The DGT route converts the rings to records and writes them out, logging the
 * count.
 */
#include "host/commands/import_shape.hpp"

#include <ostream>
#include <string>

#include "host/commands/gdal_module.hpp"
#include "host/commands/shape_module.hpp"
#include "host/io/dxf_check.hpp"
#include "host/io/polygon_dgt.hpp"
#include "host/ops/outline_fill.hpp"
#include "host/ops/polygon.hpp"
#include "host/script/answers.hpp"
#include "host/store/outline.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

constexpr uint8_t kInside = 1;        // value of the cells inside a shapefile polygon
constexpr int32_t kPolygonLabel = 1;  // label of the polygon files written here

// Trims the answer before testing it, so a name of blanks alone counts as missing. The prompt is
// trimmed too, to quote it in the error without its trailing space.
std::string ask_file(CommandContext& ctx, std::string_view prompt) {
  std::string name = trimmed(ctx.dialogue.ask(prompt));
  if (name.empty()) throw CommandError("no file named on \"" + trimmed(prompt) + "\"");
  return name;
}

void write_polygon_file(CommandContext& ctx, const std::string& source, const std::string& dgt_name,
                        const DgtFile& file) {
  write_dgt(dgt_name, file);
  // One record is not counted as a ring: a file of 4 records is logged as 3 rings. The file must
  // hold at least one record, as the size is unsigned.
  ctx.log << "imp: " << dgt_name << " from " << source << ", " << file.records.size() - 1
          << " rings\n";
}

}  // namespace

VectorPolygons read_vector_file(std::string_view dos_name, std::string_view kind,
                                ClosedLines closed_lines, std::ostream& notes) {
  // Most shapefiles need no GDAL, which costs more to load than a small run.
  if (kind == "shapefile" && closed_lines == ClosedLines::ignored) {
    // Two things lead on to GDAL: no shapefile module (null), or a module that returns nothing for
    // this file. Neither is an error here; if GDAL cannot be loaded either, gdal_module throws.
    if (const ShapeModule* shapes = shape_module()) {
      if (auto polygons = shapes->read_plain_shapefile(dos_name)) return std::move(*polygons);
    }
  }
  return gdal_module().read_vector_polygons(dos_name, kind, closed_lines, notes);
}

Raster rasterize_shapefile_unpainted(std::string_view dos_name, double cell, std::ostream& notes) {
  // A DXF named here is taken as the DXF conversion takes it.
  const bool dxf = upper(dos_name).ends_with(".DXF");
  // The extension test ignores case, so "plot.dxf" is read as a DXF with its closed lines as
  // rings, while any other name is read as a shapefile with closed lines ignored.
  const VectorPolygons polygons =
      read_vector_file(dos_name, dxf ? "DXF" : "shapefile",
                       dxf ? ClosedLines::as_rings : ClosedLines::ignored, notes);
  if (polygons.rings.empty()) {
    throw CommandError("shapefile " + std::string(dos_name) + " has no polygons");
  }
  // The header is sized from the extent of the rings, which is why an empty set must be refused
  // first.
  Raster raster = aligned_header(bounds(polygons.rings), cell);
  attach_outline(raster, std::make_shared<const std::vector<Ring>>(polygons.rings), kInside);
  // Without a known position the zone and datum stay as aligned_header left them.
  if (polygons.where) {
    raster.zone = polygons.where->zone;
    raster.datum = polygons.where->datum;
  }
  // The tools take a boundary in the datum the user names: the raster aligns
  // to the images it clips.
  raster.frame_known = false;
  return raster;
}

// The painted variant: same header and outline, with the cells filled before it is returned.
Raster rasterize_shapefile(std::string_view dos_name, double cell, std::ostream& notes) {
  Raster raster = rasterize_shapefile_unpainted(dos_name, cell, notes);
  paint_from_outline(raster, raster.offsite);
  return raster;
}

DgtFile shapefile_polygon_file(std::string_view dos_name, std::ostream& notes) {
  const VectorPolygons polygons =
      read_vector_file(dos_name, "shapefile", ClosedLines::ignored, notes);
  if (polygons.rings.empty()) {
    throw CommandError("shapefile " + std::string(dos_name) + " has no polygons");
  }
  return polygon_file(polygons.rings, kPolygonLabel, notes);
}

DgtFile dxf_polygon_file(std::string_view dos_name, std::ostream& notes) {
  // Runs before the drawing is read, so a file that fails this check never reaches the GDAL
  // reader.
  check_dxf_pairs(dos_name);
  const VectorPolygons polygons = read_vector_file(dos_name, "DXF", ClosedLines::as_rings, notes);
  if (polygons.rings.empty()) {
    throw CommandError("DXF " + std::string(dos_name) + " has no closed polylines or polygons");
  }
  return polygon_file(polygons.rings, kPolygonLabel, notes);
}

void import_shape_raster(CommandContext& ctx) {
  std::string shape_name;
  // Scripts may use either wording of the prompt. The first is tried as optional; if it is not
  // there, the second is required.
  if (!ctx.dialogue.ask_optional("Shape file: ", shape_name)) {
    shape_name = ctx.dialogue.ask("Shape (polygon) file: ");
  }
  shape_name = trimmed(shape_name);
  if (shape_name.empty()) throw CommandError("no shapefile named");
  const std::string vorn_name = ask_file(ctx, "New VORN file: ");
  const std::string description = trimmed(ctx.dialogue.ask("Description: "));
  // The last answer is parsed before the shapefile is opened, so a malformed cell size fails
  // without any reading.
  const double cell = parse_real(ctx.dialogue.ask("Vorn file cell size: "), "cell size");
  // Painted where a command needs the cells: a resample, window or buffer
  // of it, or a clip by it, keeps to the polygon.
  Raster raster = rasterize_shapefile_unpainted(shape_name, cell, notes_of(ctx));
  raster.description = description;
  put_unpainted_polygon(ctx.workspace, vorn_name, std::move(raster));
}

void import_shape_dgt(CommandContext& ctx) {
  const std::string shape_name = ask_file(ctx, "SHAPE file: ");
  const std::string dgt_name = ask_file(ctx, "DGT file: ");
  // The polygon file is built in full as an argument before write_polygon_file runs, so a
  // shapefile that cannot be read or has no polygons fails before write_dgt is called.
  write_polygon_file(ctx, shape_name, dgt_name, shapefile_polygon_file(shape_name, notes_of(ctx)));
}

void import_dxf_dgt(CommandContext& ctx) {
  const std::string dxf_name = ask_file(ctx, "DXF file: ");
  const std::string dgt_name = ask_file(ctx, "DGT file: ");
  write_polygon_file(ctx, dxf_name, dgt_name, dxf_polygon_file(dxf_name, notes_of(ctx)));
}

}  // namespace vorn::host
