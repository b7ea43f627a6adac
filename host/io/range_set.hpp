/*
 * Keeps half-open ranges [first, end) in a map from each start to its end. Adding absorbs the
 * ranges that overlap or touch the new one, and removing cuts or splits them, so stored ranges are
 * never empty and always have a gap between them. The lookups rely on this: only the last range
 * starting at or before a position can reach past it.
 */
#pragma once
// Byte ranges of a file as one set: added and removed in any order, kept
// sorted with neighbours merged.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "host/io/strip_layout.hpp"

namespace vorn::host {

class RangeSet {
 public:
  void add(uint64_t first, uint64_t end) {
    if (end <= first) return;
    auto it = ranges_.upper_bound(first);
    // With >= a range that merely touches is joined too: [0, 10) and [10, 20) become [0, 20).
    if (it != ranges_.begin() && std::prev(it)->second >= first) {
      --it;
      first = it->first;
      end = std::max(end, it->second);
      it = ranges_.erase(it);
    }
    while (it != ranges_.end() && it->first <= end) {
      end = std::max(end, it->second);
      it = ranges_.erase(it);
    }
    ranges_.emplace(first, end);
  }
  void remove(uint64_t first, uint64_t end) {
    if (end <= first) return;
    auto it = ranges_.upper_bound(first);
    if (it != ranges_.begin()) --it;
    while (it != ranges_.end() && it->first < end) {
      const uint64_t a = it->first, b = it->second;
      if (b <= first) {
        ++it;
        continue;
      }
      // What lies outside the cut goes back in: removing [4, 6) from [0, 10) leaves [0, 4) and [6,
      // 10).
      it = ranges_.erase(it);
      if (a < first) ranges_.emplace(a, first);
      if (b > end) ranges_.emplace(end, b);
    }
  }
  bool overlaps(uint64_t first, uint64_t end) const {
    auto it = ranges_.upper_bound(first);
    if (it != ranges_.begin() && std::prev(it)->second > first) return true;
    return it != ranges_.end() && it->first < end;
  }
  // visit(a, b) for each part of the set within [first, end), in order.
  template <typename Visit>
  void each_within(uint64_t first, uint64_t end, Visit visit) const {
    auto it = ranges_.upper_bound(first);
    if (it != ranges_.begin()) --it;
    for (; it != ranges_.end() && it->first < end; ++it) {
      // The first range looked at may end before `first`; clipping then gives a >= b and it is not
      // visited.
      const uint64_t a = std::max(first, it->first), b = std::min(end, it->second);
      if (a < b) visit(a, b);
    }
  }
  std::vector<ByteRange> list() const {
    std::vector<ByteRange> out;
    for (const auto& [a, b] : ranges_) out.push_back({a, b});
    return out;
  }
  bool empty() const { return ranges_.empty(); }
  void clear() { ranges_.clear(); }

 private:
  std::map<uint64_t, uint64_t> ranges_;
};

}  // namespace vorn::host
