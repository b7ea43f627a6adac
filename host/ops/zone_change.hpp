#pragma once
// The change of UTM zone: nearest-neighbour resampling from one zone to
// another on the raster's own ellipsoid.
#include <memory>
#include <string>

#include "host/script/progress.hpp"
#include "host/store/raster.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

// The raster moved from `from_zone` into `to_zone`, cell size kept, on a
// lattice whose cell edges lie on multiples of the cell size and which covers
// the moved raster; cells outside the source (or over offsite source cells)
// are offsite. Throws CommandError for zones outside 1 to 60.
Raster change_zone(const Raster& source, int from_zone, int to_zone,
                   const Progress& progress = Progress());

// The same as a result whose cells wait (its header, how to make it whole,
// how to make a window of it alone); false, with nothing made, when the
// zones are the same.
bool change_zone_deferred(const std::shared_ptr<const Raster>& source, int from_zone, int to_zone,
                          const std::string& description, DeferredRaster& out);
// The same for a source whose own cells wait (`source_header` its header):
// a window of the result makes only the source cells it falls on.
bool change_zone_deferred(const Raster& source_header,
                          const std::shared_ptr<const DeferredRaster>& waiting, int from_zone,
                          int to_zone, const std::string& description, DeferredRaster& out);

}  // namespace vorn::host
