#pragma once
// The synthetic ground every sample product is drawn from. A ground point is
// given in UTM zone 15 metres on NAD83; every product maps its own pixels to
// such points (see ground_frame.hpp), so orthophotos and map sheets of every
// kind show the same roads, lakes and towns at the same places, and a seam or
// a misplaced sheet shows up as a broken road or a shifted shore.
#include <cstdint>

namespace vorn::sample {

// What lies at a ground point.
enum class Feature : uint8_t {
  field,     // open farmland
  woods,     // forest
  town,      // built-up area between buildings
  building,  // roof
  lake,      // open water
  shore,     // the edge of a lake, or a river
  contour,   // a 10 m contour line (map sheets only; the photo shows the ground under it)
  road,      // section-line road or highway
};

// Elevation in metres above an arbitrary datum, smooth (about 270 to 330 m).
double elevation(double x, double y);

// The feature at the point, contour lines included.
Feature feature_at(double x, double y);

// Grey value (0 to 254) an orthophoto shows at the point; 255 is never used
// because the engine takes it for "no data".
uint8_t photo_grey(double x, double y);

// Index into the topographic-sheet colour table the sheet shows at the point.
// The landscape never uses 0 (black) or 1 (white): those are the collar's.
uint8_t sheet_colour(double x, double y);

// Colour indices the landscape draws with, and those only the collar uses.
namespace colour {
constexpr uint8_t black = 0;   // neatline and marginal text
constexpr uint8_t white = 1;   // collar margin
constexpr uint8_t blue = 2;    // shore lines, rivers
constexpr uint8_t red = 3;     // roads
constexpr uint8_t brown = 4;   // contours
constexpr uint8_t green = 5;   // woods
constexpr uint8_t purple = 6;  // buildings
constexpr uint8_t cyan = 8;    // lake fill
constexpr uint8_t pink = 9;    // built-up tint
constexpr uint8_t tan = 12;    // open fields
}  // namespace colour

uint8_t sheet_colour_of(Feature feature);

// The ground position of the sample area: the corner where the quads at
// 46 N, 96 W meet, on both sides of the zone 14/15 boundary (zone 15 NAD83).
struct GroundPoint {
  double x = 0;
  double y = 0;
};
GroundPoint area_centre();

}  // namespace vorn::sample
