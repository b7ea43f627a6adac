#include "host/ops/polygon_thin.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace vorn::host {

namespace {

double distance_to_segment(const MapPoint& p, const MapPoint& a, const MapPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

std::optional<ThinnedRing> thin_ring(const Ring& ring, size_t max_vertices, double max_tolerance) {
  const size_t n = ring.size();
  if (n <= max_vertices) return ThinnedRing{ring, 0};
  // The closed ring as two chains between its first vertex and the vertex
  // farthest from it, both kept always.
  size_t far = 1;
  for (size_t i = 1; i < n; ++i) {
    if (std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y) >
        std::hypot(ring[far].x - ring[0].x, ring[far].y - ring[0].y))
      far = i;
  }
  const auto at = [&](size_t k) -> const MapPoint& { return ring[k % n]; };
  // Each vertex's tolerance at which Douglas-Peucker drops it: its distance
  // when its span is split, never more than that of the split above it, so
  // the vertices kept at a tolerance are exactly those whose value exceeds it.
  std::vector<double> keep_above(n, 0);
  keep_above[0] = keep_above[far] = HUGE_VAL;
  struct Span {
    size_t first, last;  // indices along the ring, last may pass n
    double limit;
  };
  std::vector<Span> stack{{0, far, HUGE_VAL}, {far, n, HUGE_VAL}};
  while (!stack.empty()) {
    const Span s = stack.back();
    stack.pop_back();
    if (s.last - s.first < 2) continue;
    size_t split = s.first + 1;
    double worst = -1;
    for (size_t k = s.first + 1; k < s.last; ++k) {
      const double d = distance_to_segment(at(k), at(s.first), at(s.last));
      if (d > worst) {
        worst = d;
        split = k;
      }
    }
    const double value = std::min(worst, s.limit);
    keep_above[split % n] = value;
    stack.push_back({s.first, split, value});
    stack.push_back({split, s.last, value});
  }
  std::vector<double> sorted = keep_above;
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  // Keeping the vertices above the value of the first one that must go.
  const double tolerance = sorted[max_vertices];
  if (tolerance > max_tolerance) return std::nullopt;
  ThinnedRing result;
  result.tolerance = tolerance;
  for (size_t i = 0; i < n; ++i)
    if (keep_above[i] > tolerance) result.ring.push_back(ring[i]);
  return result;
}

}  // namespace vorn::host
