#pragma once
// The three map scales TASHEN imports and what each sets.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

struct ScaleRow {
  int16_t argument;  // the seventh argument that selects the row
  const char* name;  // scale_name
  char digit;        // scale_digit
  double cell_size;  // metres: scale denominator x 0.0254 m / 250
};

// 1:24,000 (the default), 1:100,000 and 1:250,000.
inline constexpr ScaleRow kScale24{24, "024K", '3', 2.4384};
inline constexpr ScaleRow kScale100{100, "100K", '2', 10.16};
inline constexpr ScaleRow kScale250{250, "250K", '1', 25.4};

// The row for a scale argument value, nullopt for any other value.
std::optional<ScaleRow> scale_for_argument(int32_t value);
// Sets scale_name, scale_digit and cell_size.
void apply_scale(TashenState& state, const ScaleRow& row);

}  // namespace vorn::tashen
