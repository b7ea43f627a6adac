/*
 * Converts between rings held open in memory and line records that end on their first point. The
 * closing point that polygon_file appends is the one polygon_of takes off again.
 */
#include "host/polygon_dgt.hpp"

#include "host/command.hpp"

namespace vorn::host {

// Each ring must hold at least one point, since its front is read to close it.
DgtFile polygon_file(const std::vector<Ring>& rings, int32_t label) {
  if (rings.empty()) throw CommandError("no polygons to write");
  const Box box = bounds(rings);
  DgtFile file;
  file.west = box.west;
  file.south = box.south;
  file.east = box.east;
  file.north = box.north;
  for (const Ring& ring : rings) {
    DgtRecord record;
    record.points.reserve(ring.size() + 1);
    for (const MapPoint& p : ring) record.points.emplace_back(p.x, p.y);
    record.points.emplace_back(ring.front().x, ring.front().y);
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
      // A record without points is a label; labels 0, 7, 9 in that order give 7.
      if (polygon.label == 0) polygon.label = record.label;
      continue;
    }
    Ring ring;
    ring.reserve(record.points.size());
    for (const auto& [x, y] : record.points) ring.push_back(MapPoint{x, y});
    // The comparison is exact, so a line whose ends differ at all keeps its points.
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
      ring.pop_back();
    }
    polygon.rings.push_back(std::move(ring));
  }
  return polygon;
}

}  // namespace vorn::host
