#pragma once
// KELPAN's run state: the settings of its command line, the quad list, the
// quarter-quad list and the results of the last header read and grid lookup.
#include <array>
#include <cstdint>
#include <string>

#include "common/run_state.hpp"
#include "common/text.hpp"
#include "kelpan/kelpan_profile.hpp"

namespace vorn::kelpan {

// Fixed table sizes of the quad and quarter-quad lists.
inline constexpr int kMaxQuads = 1745;
inline constexpr int kMaxQuarterQuads = 999;

using QuadId = LimitedText<4>;            // four digits, row * 100 + column
using QuarterQuadName = LimitedText<12>;  // DOQ base name and quarter suffix

struct QuarterQuad {
  QuarterQuadName name;
  int32_t size = 0;  // overlap with the area in square metres / cell_size
};

// Least and greatest easting and northing of a quad's corners (zone 15 metres).
struct QuadEnvelope {
  double least_easting = 0;
  double greatest_easting = 0;
  double least_northing = 0;
  double greatest_northing = 0;
};

struct KelpanState : RunState {
  explicit KelpanState(Console& console) : RunState(kelpan::profile, console) {}

  // Command line and environment.
  std::string in_file_argument;  // argument 1 exactly as typed
  Text61 doqfirst_dir;
  Text61 doqsrc_dir;
  Text61 data_dir;
  int32_t datum = 0;
  bool stretch_requested = true;

  // Quads that meet the area, in scan order.
  std::array<QuadId, kMaxQuads> quad_list;
  int16_t quad_count = 0;

  // Quarter quads that overlap the area; sheet_count entries are used.
  std::array<QuarterQuad, kMaxQuarterQuads> quarter_quads;
  // Every quarter quad that qualified, also those beyond the table.
  int32_t quarter_quads_qualified = 0;

  // The field errors of the header being read.
  bool header_error = false;
  // Which field set header_error first, for the warning.
  std::string header_error_field;

  // Results of the last get_coords.
  SheetCorners quad_corners{};
  QuadEnvelope quad_envelope;
};

// KELPAN's cell size is a whole number of metres from the command line.
inline int16_t kelpan_cell_size(const KelpanState& state) {
  return static_cast<int16_t>(state.cell_size);
}

// The quarter-quad box in whole metres (sheet_box holds them as reals).
struct WholeBox {
  int32_t west = 0;
  int32_t south = 0;
  int32_t east = 0;
  int32_t north = 0;
};

inline WholeBox whole_sheet_box(const RunState& state) {
  return {static_cast<int32_t>(state.sheet_box.west), static_cast<int32_t>(state.sheet_box.south),
          static_cast<int32_t>(state.sheet_box.east), static_cast<int32_t>(state.sheet_box.north)};
}

inline void set_sheet_box(RunState& state, const WholeBox& box) {
  state.sheet_box.west = box.west;
  state.sheet_box.south = box.south;
  state.sheet_box.east = box.east;
  state.sheet_box.north = box.north;
}

}  // namespace vorn::kelpan
