#pragma once
// Thinning of rings too long for a DGT record (Douglas-Peucker).
#include <cstddef>
#include <optional>

#include "host/ops/polygon.hpp"

namespace vorn::host {

struct ThinnedRing {
  Ring ring;
  double tolerance = 0;  // metres: every dropped vertex lies within it of the kept outline
};

// `ring` with at most `max_vertices` vertices (at least 3): the Douglas-Peucker
// outline at the smallest tolerance that leaves no more. nullopt when that
// tolerance would exceed `max_tolerance` metres.
std::optional<ThinnedRing> thin_ring(const Ring& ring, size_t max_vertices, double max_tolerance);

}  // namespace vorn::host
