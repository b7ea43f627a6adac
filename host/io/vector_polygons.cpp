/*
 * Compares two polygon unions for exact equality, names the .PRJ that belongs to a file, and
 * judges whether an extent can be UTM zone 15 metres. These tasks are independent and share no
 * changing state. plausible_utm only answers, while require_plausible_utm turns its false into a
 * CommandError with the caller's description and the box's corners.
 */
#include "host/io/vector_polygons.hpp"

#include <cstdio>
#include <cstring>

#include "geodesy/constants.hpp"
#include "host/script/command.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// UTM zone 15 metres that can lie in the state, northings as they are or
// shortened by 4,700,000 m.
constexpr double kLowestEasting = 100000;
constexpr double kHighestEasting = 900000;
constexpr double kLowestNorthing = 4000000;
constexpr double kHighestNorthing = 6000000;
constexpr double kShortening = geodesy::shortened_northing_offset;

std::string metres(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

}  // namespace

bool same_polygons(const VectorPolygons& a, const VectorPolygons& b) {
  if (a.where.has_value() != b.where.has_value()) return false;
  if (a.where && (a.where->zone != b.where->zone || a.where->datum != b.where->datum)) return false;
  if (a.rings.size() != b.rings.size()) return false;
  for (size_t r = 0; r < a.rings.size(); ++r) {
    const Ring& p = a.rings[r];
    const Ring& q = b.rings[r];
    // Compares bytes, not numbers: 0.0 and -0.0 differ, and a NaN equals its own bit pattern.
    // Empty rings skip memcmp, as their data() may be null.
    if (p.size() != q.size() ||
        (!p.empty() && std::memcmp(p.data(), q.data(), p.size() * sizeof(MapPoint)) != 0)) {
      return false;
    }
  }
  return true;
}

std::string sidecar_prj_name(std::string_view dos_name) {
  std::string base(dos_name);
  // The dot is sought in the last component only, so one in a directory name does not count as an
  // extension.
  const auto [dir, last] = split_dos_path(base);
  const size_t dot = last.rfind('.');
  if (dot != std::string::npos) base.resize(dir.size() + dot);
  return base + ".PRJ";
}

bool plausible_utm(const Box& box) {
  const bool eastings = box.west >= kLowestEasting && box.east <= kHighestEasting;
  // One shift applies to both edges, so a box cannot pass with its south shortened and its north
  // not. A box at 170000 passes as 4870000.
  const auto northings = [&](double shift) {
    return box.south + shift >= kLowestNorthing && box.north + shift <= kHighestNorthing;
  };
  return eastings && (northings(0) || northings(kShortening));
}

void require_plausible_utm(const Box& box, const std::string& what) {
  if (plausible_utm(box)) return;
  throw CommandError(what + " names no coordinate system, and its extent (" + metres(box.west) +
                     ", " + metres(box.south) + ") to (" + metres(box.east) + ", " +
                     metres(box.north) + ") cannot be UTM zone 15 metres");
}

}  // namespace vorn::host
