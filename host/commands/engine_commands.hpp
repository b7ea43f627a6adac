#pragma once
// The engine's own commands: files, header edits, raster operations, exports.
namespace vorn::host {

void register_engine_commands();
void register_file_commands();    // erase, rename, head, HEAD
void register_raster_commands();  // wind, window, resc, stretch, al, mos, FILL, buffer, clip
void register_export_commands();  // exp

}  // namespace vorn::host
