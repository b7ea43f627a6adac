#pragma once
// DGT records made by hand for the engine's tests.
#include <cstdint>
#include <utility>
#include <vector>

#include "host/io/dgt_file.hpp"

namespace vorn::host::test {

// A record of `points` (none: a label record) with label `label`.
inline DgtRecord dgt_line(std::vector<std::pair<double, double>> points, int32_t label = 0) {
  DgtRecord record;
  record.label = label;
  record.points = std::move(points);
  return record;
}

}  // namespace vorn::host::test
