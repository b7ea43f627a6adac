/*
 * Converts between rings in memory and the records of a DGT file. On the way out a ring with too
 * many vertices is thinned, its first point is repeated at the end, and a record without points
 * carries the label after all the rings. On the way back a record without points is read as a
 * label, and the others lose the repeated closing point, so both directions agree on what a ring
 * in memory looks like.
 */
#include "host/io/polygon_dgt.hpp"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "host/ops/polygon_thin.hpp"
#include "host/script/command.hpp"

namespace vorn::host {

namespace {

std::string fixed_text(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

DgtFile polygon_file(const std::vector<Ring>& rings, int32_t label, std::ostream& notes) {
  if (rings.empty()) throw CommandError("no polygons to write");
  const Box box = bounds(rings);
  DgtFile file;
  file.west = box.west;
  file.south = box.south;
  file.east = box.east;
  file.north = box.north;
  for (const Ring& ring : rings) {
    const std::optional<ThinnedRing> thinned =
        thin_ring(ring, kMaxRingVertices, kMaxThinningTolerance);
    if (!thinned) {
      throw CommandError("a ring of " + std::to_string(ring.size()) +
                         " vertices cannot be thinned to the " + std::to_string(kMaxRingVertices) +
                         " a DGT record holds within " + fixed_text(kMaxThinningTolerance, 1) +
                         " m");
    }
    if (thinned->ring.size() < ring.size()) {
      notes << "imp: a ring of " << ring.size() << " vertices thinned to " << thinned->ring.size()
            << " (Douglas-Peucker tolerance " << fixed_text(thinned->tolerance, 4)
            << " m) to fit a DGT record\n";
    }
    DgtRecord record;
    // The closing point comes on top of kMaxRingVertices: a full ring of 4,094 vertices becomes
    // 4,095 points, which is 8,190 coordinate values.
    record.points.reserve(thinned->ring.size() + 1);
    for (const MapPoint& p : thinned->ring) record.points.emplace_back(p.x, p.y);
    record.points.emplace_back(thinned->ring.front().x, thinned->ring.front().y);
    file.records.push_back(std::move(record));
  }
  DgtRecord label_record;
  label_record.label = label;
  file.records.push_back(std::move(label_record));
  return file;
}

DgtPolygon polygon_of(const DgtFile& file) {
  DgtPolygon polygon;
  for (const DgtRecord& record : file.records) {
    if (record.points.empty()) {
      // A label of 0 counts as not set yet, so a later label record can still supply one.
      if (polygon.label == 0) polygon.label = record.label;
      continue;
    }
    Ring ring;
    ring.reserve(record.points.size());
    for (const auto& [x, y] : record.points) ring.push_back(MapPoint{x, y});
    // The match is exact, and an open ring is kept as it stands. The size test keeps a record of
    // one point from losing it, since front and back are then the same point.
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
      ring.pop_back();
    }
    polygon.rings.push_back(std::move(ring));
  }
  return polygon;
}

}  // namespace vorn::host
