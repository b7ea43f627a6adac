// The buffer of a raster whose data cells all hold one value, from its runs
// of data cells: with one value there is nothing for a tie to decide, so a
// gap cell takes the value exactly when some data cell lies within the radius
// in an allowed direction, and each row of the result is the union of the
// runs of the rows within the radius, each widened by what the radius allows
// at that row distance.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/ops/buffer_direction.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/command.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

using namespace buffer_direction;
// More runs than this (8 bytes each) and the raster is no mask: the search
// of every gap cell does better.
constexpr size_t kMaxRuns = size_t{4} << 20;
// Rows made for the scan first go a piece of this many cells at a time, up
// to the second figure, until a data cell is seen.
constexpr size_t kProbeCells = size_t{64} << 10;
constexpr size_t kMaxProbeCells = size_t{1} << 20;

// The first k in [from, n) with p[k] != v, or n; eight cells at a time.
size_t end_of_value(const uint8_t* p, size_t from, size_t n, uint8_t v) {
  const uint64_t pattern = 0x0101010101010101ULL * v;
  size_t k = from;
  for (; k + 8 <= n; k += 8) {
    uint64_t word;
    std::memcpy(&word, p + k, 8);
    if (const uint64_t x = word ^ pattern; x != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return k + static_cast<size_t>(std::countr_zero(x)) / 8;
      else
        return k + static_cast<size_t>(std::countl_zero(x)) / 8;
    }
  }
  while (k < n && p[k] == v) ++k;
  return k;
}

// The runs of one band of rows.
struct BandRuns {
  int32_t first = 0;
  std::vector<uint32_t> counts;  // per row
  std::vector<int32_t> bounds;   // begin, end of each run
};

int32_t isqrt(int32_t n) {
  auto r = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

}  // namespace

std::optional<RowRuns> single_value_runs(const Raster& source, const MaskRows& rows_of,
                                         const Progress& progress) {
  RowRuns runs;
  runs.rows = source.rows;
  runs.columns = source.columns;
  runs.offsite = source.offsite;
  const auto columns = static_cast<size_t>(source.columns);
  std::atomic<bool> refused{false};
  std::atomic<size_t> total{0};
  std::atomic<int> value{-1};
  std::mutex merge;
  std::vector<BandRuns> bands;
  // The runs of rows [first, end), kept; false when they hold a second value
  // or too many runs.
  auto scan = [&](int32_t first, int32_t end) {
    std::vector<uint8_t> made;
    if (rows_of) {
      made.resize(static_cast<size_t>(end - first) * columns);
      rows_of(first, end, made.data());
    }
    BandRuns band;
    band.first = first;
    band.counts.assign(static_cast<size_t>(end - first), 0);
    const uint8_t off = source.offsite;
    int v = value.load(std::memory_order_relaxed);
    for (int32_t i = first; i < end; ++i) {
      const uint8_t* row = rows_of ? made.data() + static_cast<size_t>(i - first) * columns
                                   : source.cells.data() + static_cast<size_t>(i) * columns;
      size_t j = end_of_value(row, 0, columns, off);
      while (j < columns) {
        if (v < 0) {
          // The first data cell seen by any band sets the value.
          int expected = -1;
          value.compare_exchange_strong(expected, row[j]);
          v = value.load();
        }
        if (row[j] != v) return false;
        const size_t e = end_of_value(row, j, columns, static_cast<uint8_t>(v));
        band.bounds.push_back(static_cast<int32_t>(j));
        band.bounds.push_back(static_cast<int32_t>(e));
        ++band.counts[static_cast<size_t>(i - first)];
        j = end_of_value(row, e, columns, off);
      }
    }
    if (total.fetch_add(band.bounds.size() / 2) + band.bounds.size() / 2 > kMaxRuns) return false;
    const std::lock_guard<std::mutex> hold(merge);
    bands.push_back(std::move(band));
    return true;
  };
  // Rows made for the scan (a waiting clip's) are made a few at a time on
  // this thread until a data cell has set the value: where they hold a
  // second value (a clip of an image) it shows there, before the cores have
  // made rows that the fallback then makes again.
  int32_t start = 0;
  if (rows_of && source.rows > 0) {
    const auto piece = static_cast<int32_t>(std::clamp<size_t>(
        kProbeCells / std::max<size_t>(columns, 1), 1, static_cast<size_t>(source.rows)));
    while (start < source.rows && value.load() < 0 &&
           static_cast<size_t>(start) * columns < kMaxProbeCells) {
      const int32_t end = std::min(source.rows, start + piece);
      if (!scan(start, end)) return std::nullopt;
      start = end;
    }
  }
  for_row_blocks(
      source.rows - start, columns,
      [&](int32_t first, int32_t end) {
        if (refused.load(std::memory_order_relaxed)) return;
        if (!scan(start + first, start + end)) refused = true;
      },
      progress);
  if (refused) return std::nullopt;
  std::sort(bands.begin(), bands.end(),
            [](const BandRuns& a, const BandRuns& b) { return a.first < b.first; });
  runs.value = value.load() < 0 ? source.offsite : static_cast<uint8_t>(value.load());
  runs.row_start.reserve(static_cast<size_t>(source.rows) + 1);
  runs.row_start.push_back(0);
  runs.bounds.reserve(total.load() * 2);
  for (const BandRuns& band : bands) {
    for (uint32_t count : band.counts) runs.row_start.push_back(runs.row_start.back() + count);
    runs.bounds.insert(runs.bounds.end(), band.bounds.begin(), band.bounds.end());
  }
  if (runs.row_start.size() != static_cast<size_t>(source.rows) + 1)
    throw std::logic_error("the runs of a raster cover other rows than its own");
  return runs;
}

BufferOfRuns::BufferOfRuns(std::shared_ptr<const RowRuns> runs, int radius, int direction)
    : runs_(std::move(runs)) {
  if (radius < 0 || radius > 1000) throw CommandError("the radius must lie in 0 to 1000 cells");
  if (direction < 1 || direction > 15) throw CommandError("the direction must lie in 1 to 15");
  // The data cells a target row d rows south of them reaches (d = target
  // row - data row): d < 0 grows north, d > 0 south, and each side of the
  // row as far as east or west are allowed.
  for (int32_t d = -radius; d <= radius; ++d) {
    if (d < 0 && !(direction & kNorth)) continue;
    if (d > 0 && !(direction & kSouth)) continue;
    const int32_t w = isqrt(radius * radius - d * d);
    reach_.push_back({d, direction & kWest ? w : 0, direction & kEast ? w : 0});
  }
}

void BufferOfRuns::operator()(int32_t first, int32_t end, uint8_t* out) const {
  const RowRuns& r = *runs_;
  const auto columns = static_cast<size_t>(r.columns);
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (int32_t t = first; t < end; ++t) {
    uint8_t* row = out + static_cast<size_t>(t - first) * columns;
    spans.clear();
    for (const Reach& reach : reach_) {
      const int32_t s = t - reach.rows;
      if (s < 0 || s >= r.rows) continue;
      const size_t k1 = r.row_start[static_cast<size_t>(s) + 1];
      for (size_t k = r.row_start[static_cast<size_t>(s)]; k < k1; ++k) {
        const int32_t b = std::max(0, r.bounds[2 * k] - reach.west);
        const int32_t e = std::min(r.columns, r.bounds[2 * k + 1] + reach.east);
        spans.emplace_back(b, e);
      }
    }
    std::memset(row, r.offsite, columns);
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    int32_t b = spans.front().first, e = spans.front().second;
    for (const auto& [sb, se] : spans) {
      if (sb > e) {
        std::memset(row + b, r.value, static_cast<size_t>(e - b));
        b = sb;
      }
      e = std::max(e, se);
    }
    std::memset(row + b, r.value, static_cast<size_t>(e - b));
  }
}

}  // namespace vorn::host
