#pragma once
// Shapefile polygons: rasterised to cells of value 1, or written as a DGT
// polygon file. DXF drawings: their closed polylines and polygons as a DGT
// polygon file.
#include <iostream>
#include <string_view>

#include "host/io/dgt_file.hpp"
#include "host/io/vector_polygons.hpp"
#include "host/script/command.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// The shapes of a shapefile or DXF drawing as read_vector_polygons gives
// them: read without GDAL where read_plain_shapefile can, else through the
// GDAL module.
VectorPolygons read_vector_file(std::string_view dos_name, std::string_view kind,
                                ClosedLines closed_lines, std::ostream& notes);

// The cells whose centres lie inside the union of the shapefile's polygons
// get the value 1, on the lattice of multiples of `cell` metres covering the polygons.
// Throws CommandError when the file has no polygons.
Raster rasterize_shapefile(std::string_view dos_name, double cell, std::ostream& notes = std::cerr);
// The same raster with its outline attached and its cells not painted, for
// Workspace::put_unpainted.
Raster rasterize_shapefile_unpainted(std::string_view dos_name, double cell,
                                     std::ostream& notes = std::cerr);

// The polygon file (label 1) of the union of all polygons of a shapefile, or
// of all closed polylines and polygons of a DXF drawing.
DgtFile shapefile_polygon_file(std::string_view dos_name, std::ostream& notes = std::cerr);
DgtFile dxf_polygon_file(std::string_view dos_name, std::ostream& notes = std::cerr);

// imp, file type 1, import type 9.
void import_shape_raster(CommandContext& ctx);
// imp, file type 2, import types 6 and 3.
void import_shape_dgt(CommandContext& ctx);
void import_dxf_dgt(CommandContext& ctx);

}  // namespace vorn::host
