#pragma once
// The PROJ definition of a UTM zone, as the change of zone and the exports
// give it to PROJ and GDAL.
#include <string>

#include "host/store/raster.hpp"

namespace vorn::host {

// The transverse Mercator definition of a UTM zone on the datum's own
// ellipsoid (GRS 80 for NAD83, Clarke 1866 for NAD27), with the false
// northing of -4,700,000 m when northings are shortened.
std::string utm_definition(int zone, Datum datum, bool short_northings);

}  // namespace vorn::host
