#pragma once
// MORVIK's run state: the shared values plus the national DRG importer's own.
#include <array>
#include <cstdint>
#include <string>

#include "common/run_state.hpp"
#include "common/text.hpp"
#include "morvik/morvik_profile.hpp"

namespace vorn::morvik {

// The DRG cell width, metres (the scan resolution of the 1:24,000 sheets).
inline constexpr double kDrgCellSize = 2.4384;
// Extents below this northing (both edges) count as shortened.
inline constexpr int32_t kShortenedNorthingLimit = 1'000'000;
// The largest image side the host takes, metres.
inline constexpr int32_t kMaximumImageSide = 78'270;
// Entries of quad_table.
inline constexpr int kQuadTableSize = 201;

using QuadName = LimitedText<8>;

struct MorvikState : RunState {
  explicit MorvikState(Console& console) : RunState(morvik::profile, console) {
    cell_size = kDrgCellSize;
  }

  // Argument 1 exactly as typed, for the no-sheet message.
  std::string boundary_argument;
  char drive_letter = ' ';
  int16_t datum = 27;
  bool northing_shift = false;

  // The boundary's extent grown by the buffer, in the boundary's own datum and
  // northings: the frame of the rasterised boundary and of the finished output,
  // so the clip stage's buffer window uses it.
  AoiExtent boundary_extent;
  // The same area in the sheets' frame (NAD27, full northings): the sheet
  // search and the sheet windows use it.
  AoiExtent sheet_extent;

  // Entry i (1 to sheet_count) is quad_table[i - 1].
  std::array<QuadName, kQuadTableSize> quad_table{};
};

}  // namespace vorn::morvik
