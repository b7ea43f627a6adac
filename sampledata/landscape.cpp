/*
 * Computes what lies at a ground point purely from its coordinates and fixed constants, so
 * products that sample the same point agree without sharing an image. Three layers of value noise
 * give the elevation and its gradient; ground_feature combines these with roads, towns and a river
 * in a fixed order of precedence. photo_grey and sheet_colour then turn the chosen feature into a
 * pixel value. Apart from the area centre, which is computed on first use and kept, nothing is
 * stored between calls.
 */
#include "sampledata/landscape.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "sampledata/ground_frame.hpp"

namespace vorn::sample {

namespace {

// Section-line roads, one statute mile apart, as in the surveyed Midwest.
constexpr double section_m = 1609.344;
constexpr double section_road_half_width_m = 4.0;
constexpr double highway_half_width_m = 7.0;
constexpr double lake_level_m = 291.0;
constexpr double contour_interval_m = 10.0;
constexpr double contour_half_width_m = 1.2;
constexpr double shore_half_width_m = 2.5;
constexpr double river_half_width_m = 6.0;
constexpr double block_m = 60.0;

// A fixed origin near the sample area keeps the lattice coordinates small.
constexpr double origin_x = 260000.0;
constexpr double origin_y = 5090000.0;

// Hashes a lattice corner to a repeatable value from -1 up to, but not including, 1. The top 53
// bits of the hash fill a double's mantissa exactly. Negative indices wrap in the unsigned cast,
// which is well defined. Neighbouring cells get the same value for a shared corner, which keeps
// the noise continuous.
double lattice_value(int64_t i, int64_t j, uint32_t seed) {
  uint64_t h = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ULL ^
               (static_cast<uint64_t>(j) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL ^
               static_cast<uint64_t>(seed) * 0x165667B19E3779F9ULL;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
}

// Rises from 0 to 1 with zero first and second derivatives at both ends, so lattice lines leave no
// crease in the terrain.
double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The exact derivative of smooth; the two must change together or the gradients no longer match
// the heights.
double smooth_slope(double t) { return 30 * t * t * (t - 1) * (t - 1); }

// Smooth value noise in [-1, 1] with features about `wavelength` metres wide,
// with its gradient (per metre).
struct NoiseValue {
  double v, dx, dy;
};
NoiseValue noise_with_gradient(double x, double y, double wavelength, uint32_t seed) {
  double u = (x - origin_x) / wavelength, v = (y - origin_y) / wavelength;
  // floor, unlike a bare cast, keeps the fraction between 0 and 1 west and south of the origin: u
  // = -0.25 gives cell -1 and fraction 0.75.
  double fu = std::floor(u), fv = std::floor(v);
  auto i = static_cast<int64_t>(fu), j = static_cast<int64_t>(fv);
  double tu = u - fu, tv = v - fv;
  double su = smooth(tu), sv = smooth(tv);
  double a = lattice_value(i, j, seed), b = lattice_value(i + 1, j, seed);
  double c = lattice_value(i, j + 1, seed), d = lattice_value(i + 1, j + 1, seed);
  // Bilinear interpolation written as a polynomial in su and sv, so that the gradient follows by
  // differentiating it term by term. Dividing by the wavelength turns slope per cell into slope
  // per metre.
  double k1 = b - a, k2 = c - a, k3 = a - b - c + d;
  return {a + k1 * su + k2 * sv + k3 * su * sv, (k1 + k3 * sv) * smooth_slope(tu) / wavelength,
          (k2 + k3 * su) * smooth_slope(tv) / wavelength};
}

double noise(double x, double y, double wavelength, uint32_t seed) {
  return noise_with_gradient(x, y, wavelength, seed).v;
}

// Elevation (metres) and its gradient.
NoiseValue terrain(double x, double y) {
  // The weights 22, 8 and 2.5 add up to 32.5, which bounds the elevation to 267.5 to 332.5 m.
  // Different seeds keep the layers independent.
  NoiseValue a = noise_with_gradient(x, y, 1100.0, 1), b = noise_with_gradient(x, y, 380.0, 2),
             c = noise_with_gradient(x, y, 140.0, 3);
  return {300.0 + 22.0 * a.v + 8.0 * b.v + 2.5 * c.v, 22.0 * a.dx + 8.0 * b.dx + 2.5 * c.dx,
          22.0 * a.dy + 8.0 * b.dy + 2.5 * c.dy};
}

struct Town {
  double dx, dy, radius;  // offset from the area centre, metres
};
constexpr std::array<Town, 3> towns{
    {{-420.0, 380.0, 260.0}, {650.0, -520.0, 320.0}, {2600.0, 1900.0, 400.0}}};

double distance_to_grid(double v) {
  // fmod keeps the sign of v, hence the correction: -100 becomes 1509.344, whose nearer line is
  // 100 m away.
  double r = std::fmod(v, section_m);
  if (r < 0) r += section_m;
  return std::min(r, section_m - r);
}

bool on_road(double x, double y, const GroundPoint& c) {
  if (distance_to_grid(x - c.x + 700.0) < section_road_half_width_m) return true;
  if (distance_to_grid(y - c.y + 500.0) < section_road_half_width_m) return true;
  // A highway running north-east through the area, 30 degrees off the grid.
  constexpr double s = 0.5, k = 0.8660254037844386;
  // (k, -s) is a unit vector perpendicular to the highway, so this is a true distance in metres
  // from its centre line.
  double across = (x - c.x - 150.0) * k - (y - c.y) * s;
  return std::abs(across) < highway_half_width_m;
}

bool on_river(double x, double y, const GroundPoint& c) {
  double centre = c.y - 1300.0 + 180.0 * std::sin((x - c.x) / 520.0) + 60.0 * std::sin(x / 170.0);
  return std::abs(y - centre) < river_half_width_m;
}

// The built-up area a point lies in, or nullptr.
const Town* town_at(double x, double y, const GroundPoint& c) {
  for (const auto& t : towns)
    if (std::hypot(x - c.x - t.dx, y - c.y - t.dy) < t.radius) return &t;
  return nullptr;
}

bool is_building(double x, double y) {
  // Buildings are 26 m squares in a 60 m lattice. fmod is negative west or south of the origin, so
  // buildings appear only to the east and north of it.
  double bx = std::fmod(x - origin_x, block_m), by = std::fmod(y - origin_y, block_m);
  return bx > 12.0 && bx < 38.0 && by > 14.0 && by < 40.0;
}

// area_centre sets up coordinate transformations, far too slow for each pixel. The language
// guarantees a single initialisation even when several render threads arrive together.
const GroundPoint& centre_cached() {
  // Computed once; the value is a pure function of fixed constants.
  static const GroundPoint c = area_centre();
  return c;
}

Feature ground_feature(double x, double y, bool with_contours, const NoiseValue& t) {
  const GroundPoint& c = centre_cached();
  // The order of the tests decides what covers what: roads cross towns and water, and the river
  // cuts through a town. Inside a town, lakes, shores and contours are not drawn at all.
  if (on_road(x, y, c)) return Feature::road;
  const Town* town = town_at(x, y, c);
  if (town != nullptr && is_building(x, y)) return Feature::building;
  if (on_river(x, y, c)) return Feature::shore;
  double h = t.v;
  if (town == nullptr) {
    // Height difference divided by slope approximates horizontal distance, so lines keep their
    // width on steep and gentle ground. At 291.05 m on a slope of 0.04 the shore is 1.25 m away,
    // within the 2.5 m limit. The lower bound avoids dividing by zero on flat ground.
    double grade = std::max(std::hypot(t.dx, t.dy), 1e-4);
    if (std::abs(h - lake_level_m) / grade < shore_half_width_m) return Feature::shore;
    if (h < lake_level_m) return Feature::lake;
    if (with_contours) {
      // Signed height above the nearest multiple of 10 m: 300.03 gives 0.03, and 298 gives -2.
      double off = h - contour_interval_m * std::round(h / contour_interval_m);
      if (std::abs(off) / grade < contour_half_width_m) return Feature::contour;
    }
  }
  if (town != nullptr) return Feature::town;
  if (noise(x, y, 450.0, 7) > 0.12) return Feature::woods;
  return Feature::field;
}

}  // namespace

double elevation(double x, double y) { return terrain(x, y).v; }

Feature feature_at(double x, double y) { return ground_feature(x, y, true, terrain(x, y)); }

uint8_t photo_grey(double x, double y) {
  NoiseValue t = terrain(x, y);
  // Contours are left out, so the contour case below serves only to complete the switch. The
  // terrain computed above is reused for shading.
  Feature f = ground_feature(x, y, false, t);
  // Sun from the north-west: slopes facing it are brighter.
  double shade = std::clamp(1.0 + 6.0 * 0.7071 * (t.dx - t.dy), 0.4, 1.6);
  double v = 0;
  switch (f) {
    case Feature::road:
      v = 232;
      break;
    case Feature::building:
      v = 250;
      break;
    case Feature::town:
      v = 170 + 20 * noise(x, y, 25.0, 11);
      break;
    case Feature::lake:
      v = 28 + 8 * noise(x, y, 60.0, 12);
      break;
    case Feature::shore:
      v = 12;
      break;
    case Feature::woods:
      // The shade factor grows where the ground rises eastward and falls northward: gradients of
      // 0.05 and -0.05 give about 1.42.
      v = (70 + 25 * noise(x, y, 18.0, 13)) * shade;
      break;
    case Feature::field: {
      // Strip-farmed fields: the strips change direction from parcel to parcel.
      double n = noise(x, y, 300.0, 14);
      // Strips repeat about every 57 m, the full period of a sine with divisor 9.
      double stripe = std::sin((n > 0 ? x : y) / 9.0);
      v = (135 + 30 * n + 14 * stripe) * shade;
      break;
    }
    case Feature::contour:
      v = 0;
      break;
  }
  // The limit is needed: a bright strip on a sunlit slope can reach about 286 before it is cut to
  // 254.
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 254L));
}

uint8_t sheet_colour_of(Feature feature) {
  switch (feature) {
    case Feature::road:
      return colour::red;
    case Feature::building:
      return colour::purple;
    case Feature::shore:
      return colour::blue;
    case Feature::lake:
      return colour::cyan;
    case Feature::contour:
      return colour::brown;
    case Feature::town:
      return colour::pink;
    case Feature::woods:
      return colour::green;
    case Feature::field:
      return colour::tan;
  }
  return colour::tan;
}

uint8_t sheet_colour(double x, double y) { return sheet_colour_of(feature_at(x, y)); }

GroundPoint area_centre() {
  // This must not use centre_cached, which calls this function for its own initial value.
  FrameMapper m({Datum::nad83, 15});
  Xy p = from_geographic(m, -96.0, 46.0);
  return {p.x, p.y};
}

}  // namespace vorn::sample
