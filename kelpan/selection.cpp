/*
 * Decides which quads and quarter quads meet the area and ranks the quarter quads by overlap. A
 * quad passes on its computed envelope, while a quarter quad is judged by the box in its own
 * header, which goes through sheet_box to the overlap and clipping functions. Those functions
 * therefore describe whichever box was stored last.
 */
#include "kelpan/selection.hpp"

#include <algorithm>
#include <utility>

#include "common/format.hpp"
#include "common/sheet_geometry.hpp"
#include "kelpan/doq_header.hpp"
#include "kelpan/quad_grid.hpp"
#include "platform/checked.hpp"

namespace vorn::kelpan {

namespace {

// Sorts entries lo to hi, counted from 1 with both ends included. Sizes 5, 9, 2 take 9 as pivot
// and become 5, 2, 9; the left part is then sorted to 2, 5.
void quick_sort(KelpanState& state, int lo, int hi) {
  auto& list = state.quarter_quads;
  auto size = [&](int k) { return list[static_cast<size_t>(k - 1)].size; };
  // Held as a value, because the swaps may move the entry it came from.
  const int32_t pivot = size((lo + hi) / 2);
  int i = lo;
  int j = hi;
  do {
    while (size(i) < pivot) ++i;
    while (pivot < size(j)) --j;
    // Equal indexes also pass, so that i and j step past each other and the loop ends.
    if (i <= j) {
      std::swap(list[static_cast<size_t>(i - 1)], list[static_cast<size_t>(j - 1)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) quick_sort(state, lo, j);
  if (i < hi) quick_sort(state, i, hi);
}

}  // namespace

bool quad_intersects_area(const KelpanState& state) {
  const QuadEnvelope& e = state.quad_envelope;
  const AoiExtent& a = state.aoi_extent;
  return ranges_meet<double>(a.x_min, a.x_max, e.least_easting, e.greatest_easting) &&
         ranges_meet<double>(a.y_min, a.y_max, e.least_northing, e.greatest_northing);
}

void check_quarter_quad(KelpanState& state, std::string_view quad_id_text,
                        std::string_view suffix) {
  const std::string name = quad_file_base(quad_number(quad_id_text)) + std::string(suffix);
  state.console.line(name);
  const std::optional<DoqHeader> header = read_doq_header(state, name);
  // A candidate without a readable header is skipped and the scan goes on.
  if (!header) return;
  set_sheet_box(state, header->box);
  const std::optional<int32_t> size = quarter_quad_overlap(state);
  if (!size) return;
  ++state.quarter_quads_qualified;
  if (state.sheet_count >= kMaxQuarterQuads) return;  // reported once the scan is done
  ++state.sheet_count;
  QuarterQuad& entry = state.quarter_quads[static_cast<size_t>(state.sheet_count - 1)];
  entry.name = name;
  entry.size = *size;
}

std::optional<int32_t> quarter_quad_overlap(const KelpanState& state) {
  const WholeBox s = whole_sheet_box(state);
  const AoiExtent& a = state.aoi_extent;
  // Whole metres: the test stays in 32-bit integers.
  if (!ranges_meet<int32_t>(a.x_min, a.x_max, s.west, s.east) ||
      !ranges_meet<int32_t>(a.y_min, a.y_max, s.south, s.north))
    return std::nullopt;
  const WholeBox overlap = clip_to_area(state);
  const int32_t area = checked_mul(checked_sub(overlap.north, overlap.south),
                                   checked_sub(overlap.east, overlap.west));
  // An overlap of 2,000 by 3,000 metres at cell size 4 gives 6,000,000 / 4 = 1,500,000.
  return checked_narrow<int32_t>(
      round_half_even(static_cast<double>(area) / kelpan_cell_size(state)));
}

// Meaningful only when the box meets the area; otherwise west can exceed east, or south exceed
// north.
WholeBox clip_to_area(const KelpanState& state) {
  const WholeBox s = whole_sheet_box(state);
  const AoiExtent& a = state.aoi_extent;
  return {std::max(a.x_min, s.west), std::max(a.y_min, s.south), std::min(a.x_max, s.east),
          std::min(a.y_max, s.north)};
}

void sort_by_size(KelpanState& state) {
  const int n = state.sheet_count;
  if (n < 1) return;
  quick_sort(state, 1, n);
  auto& list = state.quarter_quads;
  // Swaps the ends inward; with an odd count the middle entry stays where it is.
  for (int k = 1; k <= n / 2; ++k)
    std::swap(list[static_cast<size_t>(k - 1)], list[static_cast<size_t>(n - k)]);
}

}  // namespace vorn::kelpan
