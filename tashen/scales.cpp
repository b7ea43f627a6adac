/*
 * Finds the fixed row matching a scale argument and copies its settings into the run state,
 * replacing any earlier scale.
 */
#include "tashen/scales.hpp"

namespace vorn::tashen {

std::optional<ScaleRow> scale_for_argument(int32_t value) {
  for (const ScaleRow& row : {kScale24, kScale100, kScale250})
    if (row.argument == value) return row;
  return std::nullopt;
}

void apply_scale(TashenState& state, const ScaleRow& row) {
  state.scale_name = row.name;
  state.scale_digit = row.digit;
  state.cell_size = row.cell_size;
}

}  // namespace vorn::tashen
