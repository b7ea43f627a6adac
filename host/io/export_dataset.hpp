#pragma once
// What both ways of writing an export share: the dataset GDAL makes for it
// and the order in which its cells are handed to GDAL. The way that writes
// the cells itself hands GDAL stand-in rows in that same order, so that GDAL
// lays out the file exactly as when it is given the cells.
#include <gdal_priv.h>

#include <cstdint>
#include <functional>
#include <string>

#include "host/io/color_table.hpp"
#include "host/ops/gdal_support.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// Creates the dataset `name` of one byte band the raster's size with
// `driver_name`, and gives it the raster's georeferencing and coordinate
// system and, with a palette, that palette, pixel-is-area and the offsite
// value as nodata. Null when GDAL cannot create it (its message kept);
// `described` false when it refused one of those values.
Dataset create_export_dataset(const char* driver_name, const Raster& r, const ColorTable* palette,
                              const std::string& name, char** options, bool& described);

// Rows `first` .. `first + count - 1` of the cells to write, row after row.
using ExportRows = std::function<const uint8_t*(int first, int count)>;

// Hands the band its cells: whole strips straight to GDAL past its block
// cache, in file order, the rest through RasterIO in bands of rows. With
// `counted` the process is held to its memory limit as the rows are read.
// False when GDAL fails.
bool write_export_cells(GDALRasterBand& band, const Raster& r, const ExportRows& rows,
                        bool counted);

// The strips write_export_cells hands over whole, and their rows: none when
// the band is not in strips of whole rows.
struct ExportStrips {
  int rows_per_strip = 0;
  int whole = 0;
};
ExportStrips export_strips(GDALRasterBand& band, const Raster& r);

// The export written with its cells copied into the file GDAL laid out
// (export_copied.cpp). False, with nothing left under `temporary`, when this
// cannot be done or GDAL lays the file out otherwise; the caller then writes
// it through GDAL.
bool write_dataset_copied(const char* driver_name, const Raster& r, const ColorTable* palette,
                          const std::string& temporary, char** options);
// How many exports write_dataset_copied has made so far in the process (for
// tests that must tell it from the fall-back to GDAL).
uint64_t copied_exports();

}  // namespace vorn::host
