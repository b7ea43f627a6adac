#pragma once
// Quarter-quad selection: the quad and quarter-quad tests against the area,
// the overlap size, the ordering by size and the removal of covered slivers.
#include <cstdint>
#include <optional>
#include <string_view>

#include "kelpan/kelpan_state.hpp"

namespace vorn::kelpan {

// True when quad_envelope and aoi_extent overlap (closed intervals).
bool quad_intersects_area(const KelpanState& state);

// Writes the candidate's name, reads its header and appends it with its
// overlap size when it is present and overlaps the area. Candidates beyond
// the table are only counted (quarter_quads_qualified).
void check_quarter_quad(KelpanState& state, std::string_view quad_id_text, std::string_view suffix);

// The overlap of sheet_box and aoi_extent in square metres / cell_size
// (rounded, halves to even); nothing when they do not meet (edges that touch
// meet, with size 0).
std::optional<int32_t> quarter_quad_overlap(const KelpanState& state);

// The intersection of sheet_box and aoi_extent.
WholeBox clip_to_area(const KelpanState& state);

// Orders entries 1 to sheet_count largest size first: an ascending quicksort,
// then a reversal. Equal sizes keep the order these steps give.
void sort_by_size(KelpanState& state);

// With fewer than 50 entries: drops entries below 10,000,000 whose nine
// sample points lie inside larger entries, through tmp$qq.lst.
void remove_slivers(KelpanState& state);

}  // namespace vorn::kelpan
