/*
 * Renders a product by taking the centre of each pixel, carrying it to the ground and asking the
 * landscape what is there. for_rows spreads the rows over threads, and transform_row cuts the cost
 * of projection by interpolating between sample points. Sheets with a collar also need each
 * pixel's longitude and latitude, to tell the map from the paper around it. Output is sized before
 * the threads start and each row writes its own slice, so the pixels need no lock.
 */
#include "sampledata/render.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "sampledata/landscape.hpp"

namespace vorn::sample {

namespace {

constexpr double metres_per_degree = 111320.0;  // near enough for collar drawing
constexpr double text_near_m = 60.0;            // marginal text: distance from the neatline
constexpr double text_far_m = 140.0;

// Runs fill_row(mapper, row) for every row on a few threads; each thread has
// its own coordinate transformations.
void for_rows(const PixelGrid& grid, const std::function<void(const FrameMapper&, int)>& fill_row) {
  // hardware_concurrency may return 0 when the count is unknown; the lower limit still gives one
  // thread.
  unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  std::exception_ptr failure;
  std::mutex failure_mutex;
  for (unsigned t = 0; t < n; ++t) {
    threads.emplace_back([&, t] {
      try {
        // Built inside the try block because the constructor can throw, and an exception leaving a
        // thread function would end the program.
        FrameMapper mapper(grid.frame);
        // Rows are dealt out in turn: with four threads, thread 1 takes rows 1, 5, 9 and so on.
        for (int row = static_cast<int>(t); row < grid.height; row += static_cast<int>(n))
          fill_row(mapper, row);
      } catch (...) {
        // A thread stops at its first failure while the others carry on. If several fail, the last
        // one stored is reported.
        std::lock_guard<std::mutex> lock(failure_mutex);
        failure = std::current_exception();
      }
    });
  }
  // Joining must come before the rethrow, since the threads refer to local variables of this
  // function. After it, failure can be read without the lock.
  for (auto& th : threads) th.join();
  if (failure) std::rethrow_exception(failure);
}

void row_centres(const PixelGrid& grid, int row, std::vector<double>& x, std::vector<double>& y) {
  x.resize(static_cast<size_t>(grid.width));
  // Half a pixel is added to reach the centre: with north 1000 and 2 m pixels, row 0 lies at 999.
  y.assign(static_cast<size_t>(grid.width), grid.north - (row + 0.5) * grid.pixel);
  for (int c = 0; c < grid.width; ++c)
    x[static_cast<size_t>(c)] = grid.west + (c + 0.5) * grid.pixel;
}

// Transforms a row of points by transforming every `step`-th one and
// interpolating linearly between them: over a few tens of metres the
// projections bend by far less than a millimetre.
constexpr size_t step = 16;
template <typename Fn>
void transform_row(std::vector<double>& x, std::vector<double>& y, Fn transform) {
  size_t n = x.size();
  if (n == 0) return;
  std::vector<size_t> at;
  // For 40 points the samples are 0, 16, 32 and 39. Adding the last point means the tail is
  // interpolated, not extrapolated.
  for (size_t i = 0; i < n; i += step) at.push_back(i);
  if (at.back() != n - 1) at.push_back(n - 1);
  std::vector<double> sx, sy;
  for (size_t i : at) sx.push_back(x[i]), sy.push_back(y[i]);
  transform(sx, sy);
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    size_t i0 = at[k], i1 = at[k + 1];
    // The end of a span is left to the next one, where t is 0. The final point belongs to no span
    // and is set after the loop, which also covers a row of one point.
    for (size_t i = i0; i < i1; ++i) {
      double t = static_cast<double>(i - i0) / static_cast<double>(i1 - i0);
      x[i] = sx[k] + t * (sx[k + 1] - sx[k]);
      y[i] = sy[k] + t * (sy[k + 1] - sy[k]);
    }
  }
  x[n - 1] = sx.back(), y[n - 1] = sy.back();
}

void row_to_ground(const FrameMapper& m, std::vector<double>& x, std::vector<double>& y) {
  transform_row(x, y, [&](auto& a, auto& b) { m.to_ground(a, b); });
}

// How a pixel outside the cell is drawn, from its distances beyond the cell
// edges (metres) and its position along the edge (0 to 1).
uint8_t collar_pixel(double beyond_ns, double beyond_ew, double along_ns, double along_ew,
                     const Collar& collar, double pixel, int col, int row) {
  double beyond = std::max(beyond_ns, beyond_ew);
  // 255 is a marker for the caller, not a colour. With 2 m pixels and a neatline of 3, map runs to
  // 2 m beyond the cell, black to 8 m, and the margin follows.
  if (beyond <= pixel) return 255;  // still map
  if (beyond <= pixel * (1 + collar.neatline_px)) return colour::black;
  auto in_text_band = [&](double d, double along) {
    bool band = d > text_near_m && d < text_far_m;
    bool place = (along > 0.04 && along < 0.30) || (along > 0.62 && along < 0.9);
    return band && place;
  };
  // Text needs one distance to be exactly 0, so the corners of the margin stay blank. The
  // comparison holds because the caller clamps distances with 0.0.
  bool text = (beyond_ew == 0 && in_text_band(beyond_ns, along_ns)) ||
              (beyond_ns == 0 && in_text_band(beyond_ew, along_ew));
  // Glyph-like strokes: short bars in lines of print.
  if (text && (col % 7) < 4 && (row % 10) < 6) return colour::black;
  return colour::white;
}

}  // namespace

std::vector<uint8_t> render_photo(const PixelGrid& grid) {
  std::vector<uint8_t> out(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height));
  for_rows(grid, [&](const FrameMapper& m, int row) {
    std::vector<double> x, y;
    row_centres(grid, row, x, y);
    row_to_ground(m, x, y);
    uint8_t* dst = out.data() + static_cast<size_t>(row) * static_cast<size_t>(grid.width);
    for (size_t c = 0; c < x.size(); ++c) dst[c] = photo_grey(x[c], y[c]);
  });
  return out;
}

std::vector<uint8_t> render_sheet(const PixelGrid& grid, const std::optional<Collar>& collar) {
  std::vector<uint8_t> out(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height));
  for_rows(grid, [&](const FrameMapper& m, int row) {
    std::vector<double> x, y, lon, lat;
    row_centres(grid, row, x, y);
    if (collar) {
      // Copied before row_to_ground overwrites x and y, because the cell is given in degrees on
      // the grid's own datum, not on the ground's.
      lon = x, lat = y;
      transform_row(lon, lat, [&](auto& a, auto& b) { m.to_geographic(a, b); });
    }
    row_to_ground(m, x, y);
    uint8_t* dst = out.data() + static_cast<size_t>(row) * static_cast<size_t>(grid.width);
    for (size_t c = 0; c < x.size(); ++c) {
      uint8_t v = 255;
      if (collar) {
        const GeoCell& cell = collar->cell;
        // A degree of longitude shrinks with latitude: at 46 degrees it is about 0.69 of a degree
        // of latitude.
        double cos_lat = std::cos(lat[c] * M_PI / 180);
        double ns = std::max({0.0, cell.south - lat[c], lat[c] - cell.north}) * metres_per_degree;
        double ew =
            std::max({0.0, cell.west - lon[c], lon[c] - cell.east}) * metres_per_degree * cos_lat;
        double along_ns = (lon[c] - cell.west) / (cell.east - cell.west);
        double along_ew = (lat[c] - cell.south) / (cell.north - cell.south);
        if (ns > 0 || ew > 0)
          v = collar_pixel(ns, ew, along_ns, along_ew, *collar, grid.pixel, static_cast<int>(c),
                           row);
      }
      // Without a collar v keeps its initial 255, so the whole grid shows the landscape.
      dst[c] = v == 255 ? sheet_colour(x[c], y[c]) : v;
    }
  });
  return out;
}

bool is_collar_colour(uint8_t index) { return index == colour::black || index == colour::white; }

}  // namespace vorn::sample
