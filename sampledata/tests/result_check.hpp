#pragma once
// Compares a tool's GeoTIFF result with the landscape it was made from.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sampledata/ground_frame.hpp"

namespace vorn::sample::test {

enum class Expect { photo_grey, sheet_colour };

struct ResultCheck {
  std::string error;  // set when the file could not be read or has no CRS
  bool has_palette = false;
  bool has_nodata = false;
  double nodata = 0;
  double central_meridian = 0;  // of the CRS's transverse Mercator, degrees
  double false_northing = 0;    // metres
  bool nad27 = false;
  double cell = 0;             // cell size, metres
  bool covers_box = false;     // the raster covers the outline's box
  size_t inside = 0;           // cells well inside the outline
  size_t inside_match = 0;     // ... holding the landscape's value
  size_t inside_collar = 0;    // ... holding a collar colour
  size_t inside_nodata = 0;    // ... holding nodata
  size_t outside = 0;          // cells well outside the buffered outline
  size_t outside_nodata = 0;   // ... holding nodata
  std::string first_mismatch;  // where the first inside cell differs, for the failure text
  double match_share() const { return inside == 0 ? 0 : double(inside_match) / double(inside); }
};

// Reads `tif` and checks every cell against the landscape. The outline is in
// ground metres (zone 15 NAD83); `buffer` is the clip buffer in metres. The
// raster's CRS carries it to the ground: zone 15 with or without a false
// northing, on NAD83 or NAD27 (tied to the ground by the fixed datum change).
ResultCheck check_result(const std::string& tif, const std::vector<Xy>& outline, double buffer,
                         Expect expect);

}  // namespace vorn::sample::test

namespace vorn::sample::test {

// A clipped result's data/nodata border against GDAL's rasterising of the
// outline on the result's own grid.
struct EdgeCheck {
  std::string error;
  size_t burnt = 0;      // cells GDAL burns
  size_t data = 0;       // cells of the result that are not nodata
  size_t differing = 0;  // cells where the two disagree, centres near the outline aside
  size_t near_edge = 0;  // disagreeing cells within the allowance of the outline
  std::string first;     // where the first disagreeing cell lies, for the failure text
};

// `northing_offset` is added to the outline's northings (-northing_shortening
// for a result with shortened northings); cells whose centres lie within
// `allowance` metres of the outline do not count.
EdgeCheck clip_edge_against_gdal(const std::string& tif, const std::vector<Xy>& outline,
                                 double northing_offset = 0, double allowance = 0.001);

}  // namespace vorn::sample::test
