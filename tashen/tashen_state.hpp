#pragma once
// TASHEN's run state: the shared values plus the sheet roots, the scale and
// the sheet list of the state DRG importer.
#include <array>
#include <cstdint>
#include <string>

#include "common/run_state.hpp"
#include "common/text.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn::tashen {

// The sheet list holds entries 1 to 201; the size limit keeps a run far below.
inline constexpr int16_t kSheetListSize = 201;

struct TashenState : RunState {
  // Results are always on NAD83.
  explicit TashenState(Console& console) : RunState(tashen::profile, console) { result_datum = 83; }

  // The first argument exactly as typed, for the no-sheet message.
  std::string boundary_argument;
  Text61 drgfirst_dir;     // first place searched for sheet files
  Text61 drgsrc_dir;       // second place searched for sheet files
  std::string scale_name;  // "024K", "100K" or "250K"
  char scale_digit = ' ';  // '3', '2' or '1', part of the sheet file name
  double max_image_miles = 0;

  // Entry i (1 to 201) of the sheet list is sheet_list[i - 1].
  std::array<std::string, kSheetListSize> sheet_list{};

  // Current sheet geometry besides sheet_corners and sheet_box.
  double base_latitude = 0;   // degrees, south edge of the 1-degree block
  double base_longitude = 0;  // degrees, east edge of the block, west negative
};

}  // namespace vorn::tashen
