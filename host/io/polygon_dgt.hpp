#pragma once
// Polygons in DGT files: every line record closed into a ring, the polygon
// labelled by its label record.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "host/io/dgt_file.hpp"
#include "host/ops/polygon.hpp"

namespace vorn::host {

// The most vertices of a ring in a DGT record as the tools read it: 8,190
// coordinate entries, the closing point included.
inline constexpr size_t kMaxRingVertices = 4094;
// Rings that would need a coarser outline than this (metres) are refused.
inline constexpr double kMaxThinningTolerance = 1.0;

// The polygon file of the rings: one line record per ring, closed back on its
// first point, then a label record of `label`; the header box is the rings'
// bounding box. A longer ring is thinned to kMaxRingVertices (a line on
// `notes` gives the tolerance). Throws CommandError when there are no rings
// or one cannot be thinned within kMaxThinningTolerance.
DgtFile polygon_file(const std::vector<Ring>& rings, int32_t label, std::ostream& notes);

struct DgtPolygon {
  std::vector<Ring> rings;
  int32_t label = 0;  // the first label record of a value other than 0; 0 when none
};

// The rings of every line record of the file, and its label.
DgtPolygon polygon_of(const DgtFile& file);

}  // namespace vorn::host
