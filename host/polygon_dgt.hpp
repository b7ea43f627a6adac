#pragma once
// Polygons in DGT files: every line record closed into a ring, the polygon
// labelled by its label record.
#include <cstdint>
#include <vector>

#include "host/dgt_file.hpp"
#include "host/polygon.hpp"

namespace vorn::host {

// The polygon file of the rings: one line record per ring, closed back on its
// first point, then a label record of `label`; the header box is the rings'
// bounding box. Throws CommandError when there are no rings.
DgtFile polygon_file(const std::vector<Ring>& rings, int32_t label);

struct DgtPolygon {
  std::vector<Ring> rings;
  int32_t label = 0;  // the first label record of a value other than 0; 0 when none
};

// The rings of every line record of the file, and its label.
DgtPolygon polygon_of(const DgtFile& file);

}  // namespace vorn::host
