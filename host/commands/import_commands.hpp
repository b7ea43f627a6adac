#pragma once
// The importers (imp), the change of UTM zone (proj) and the rasterising of
// DGT polygons (raster).
namespace vorn::host {

void register_import_commands();

}  // namespace vorn::host
