#pragma once
// Sampling the landscape onto the pixel grid of a product.
#include <cstdint>
#include <optional>
#include <vector>

#include "sampledata/ground_frame.hpp"
#include "sampledata/sheet_names.hpp"

namespace vorn::sample {

// A north-up grid of square pixels in a frame.
struct PixelGrid {
  Frame frame;
  double west = 0;   // outer west edge, metres
  double north = 0;  // outer north edge, metres
  double pixel = 1;  // metres
  int width = 0;
  int height = 0;
  double east() const { return west + pixel * width; }
  double south() const { return north - pixel * height; }
};

// Grey orthophoto samples, northern row first.
std::vector<uint8_t> render_photo(const PixelGrid& grid);

// A printed sheet's collar: outside the 7.5-minute cell (degrees on the
// grid's datum) the sheet is white paper with a black neatline and blocks of
// marginal text. The map itself runs one pixel past the cell, as scans do.
struct Collar {
  GeoCell cell;
  double neatline_px = 3;  // width of the neatline, pixels
};

// Topographic-sheet colour indices, northern row first; with a collar,
// everything outside the cell is drawn as collar.
std::vector<uint8_t> render_sheet(const PixelGrid& grid, const std::optional<Collar>& collar);

// True when a colour index is one the collar uses and the landscape never does.
bool is_collar_colour(uint8_t index);

}  // namespace vorn::sample
