/*
 * Drops small quarter quads whose share of the area is already covered by larger ones. It relies
 * on the list being sorted largest first, tests entries from the smallest up, and then rebuilds
 * the list through a text file of the names kept. The tests read headers again and overwrite
 * sheet_box, so a later user of that box must load its own.
 */
#include <array>
#include <string>

#include "common/format.hpp"
#include "kelpan/doq_header.hpp"
#include "kelpan/selection.hpp"
#include "platform/file.hpp"

namespace vorn::kelpan {

namespace {

// Entries at least this large are never dropped, however well covered.
constexpr int32_t kSliverSizeLimit = 10000000;
constexpr const char* kListFile = "tmp$qq.lst";

// A point of the tested entry's share of the area, in whole metres; covered stays set once any
// larger entry contains it.
struct SamplePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool covered = false;
};

int32_t midpoint(int32_t a, int32_t b) {
  // The sum is formed in double, where two 32-bit values cannot overflow. Halves go to the even
  // number: 3 and 6 give 4.5, hence 4.
  return static_cast<int32_t>(round_half_even((static_cast<double>(a) + b) / 2.0));
}

// True when the nine corner, edge-midpoint and centre points of entry k's
// part of the area all lie inside the area parts of entries 1 to k - 1.
bool covered_by_larger(KelpanState& state, int k) {
  reread_sheet_box(state, state.quarter_quads[static_cast<size_t>(k - 1)].name.str());
  const WholeBox part = clip_to_area(state);
  const int32_t xm = midpoint(part.west, part.east);
  const int32_t ym = midpoint(part.south, part.north);
  std::array<SamplePoint, 9> points = {{{part.west, part.north},
                                        {part.west, ym},
                                        {part.west, part.south},
                                        {xm, part.north},
                                        {xm, ym},
                                        {xm, part.south},
                                        {part.east, part.north},
                                        {part.east, ym},
                                        {part.east, part.south}}};
  // The points may be covered by different entries, so the larger ones can cover entry k jointly.
  // For k = 1 the loop does not run and the result is false, which keeps the largest entry.
  for (int m = 1; m <= k - 1; ++m) {
    reread_sheet_box(state, state.quarter_quads[static_cast<size_t>(m - 1)].name.str());
    const WholeBox other = clip_to_area(state);
    set_sheet_box(state, other);
    for (SamplePoint& p : points) {
      // Edges count as inside, so a point on a shared border is covered.
      if (p.x >= other.west && p.x <= other.east && p.y >= other.south && p.y <= other.north)
        p.covered = true;
    }
  }
  for (const SamplePoint& p : points)
    if (!p.covered) return false;
  return true;
}

}  // namespace

void remove_slivers(KelpanState& state) {
  const AoiExtent& a = state.aoi_extent;
  Console& c = state.console;
  c.line("Bounding Box: " + int_field(a.x_min, 10) + int_field(a.y_min, 10) +
         int_field(a.x_max, 10) + int_field(a.y_max, 10));
  const int n = state.sheet_count;
  std::array<bool, kMaxQuarterQuads> not_needed{};
  // Only flags are set here; the list stays unchanged because each test looks up the entries ahead
  // by position.
  for (int k = n; k >= 1; --k) {
    const QuarterQuad& entry = state.quarter_quads[static_cast<size_t>(k - 1)];
    // Size is square metres divided by cell size, so the limit stands for 10,000,000 square metres
    // at cell size 1 and 40,000,000 at cell size 4.
    if (entry.size < kSliverSizeLimit && !not_needed[static_cast<size_t>(k - 1)])
      not_needed[static_cast<size_t>(k - 1)] = covered_by_larger(state, k);
  }
  c.line("Quarter quads not needed because of overlap");
  bool any = false;
  for (int k = 1; k <= n; ++k) {
    if (!not_needed[static_cast<size_t>(k - 1)]) continue;
    c.line(state.quarter_quads[static_cast<size_t>(k - 1)].name);
    any = true;
  }
  // With nothing to drop, the list and sheet_count stay as they are.
  if (!any) return;

  // The list is rebuilt from the file of the entries kept.
  const std::array<QuarterQuad, kMaxQuarterQuads> sorted = state.quarter_quads;
  {
    File list = File::open(kListFile, File::Mode::create);
    for (int k = 1; k <= n; ++k)
      if (!not_needed[static_cast<size_t>(k - 1)])
        list.write_line(sorted[static_cast<size_t>(k - 1)].name);
    // Closed before the file is read back, so that the names are all written out.
    list.close();
  }
  const std::string text = read_whole_file(kListFile);
  state.sheet_count = 0;
  size_t start = 0;
  // The bound n keeps the rebuilt list within the length of the old one.
  while (start < text.size() && state.sheet_count < n) {
    size_t end = text.find('\n', start);
    // A last line without a line end runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Lines may end in CR LF; a CR left on the name would spoil the comparison below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    QuarterQuad entry;
    entry.name = line;
    // The file holds names only, so the size is looked up in the sorted copy. The names were
    // written in sorted order, so the rebuilt list is still largest first.
    for (int k = 1; k <= n; ++k)
      if (sorted[static_cast<size_t>(k - 1)].name == entry.name.str()) {
        entry.size = sorted[static_cast<size_t>(k - 1)].size;
        break;
      }
    state.quarter_quads[static_cast<size_t>(state.sheet_count)] = entry;
    ++state.sheet_count;
    reread_sheet_box(state, entry.name.str());
  }
}

}  // namespace vorn::kelpan
