/*
 * Judges a finished raster in two independent ways. check_result carries every cell to its ground
 * position and compares it with the landscape there, while clip_edge_against_gdal compares which
 * cells hold data with GDAL's own rasterising of the outline. Both leave room for cells close to
 * the outline, where either answer can be right. Neither asserts anything: they return counts and
 * the first bad cell, and on failure a text in `error`, which the caller must look at before the
 * counts.
 */
#include "result_check.hpp"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "sampledata/boundary_files.hpp"
#include "sampledata/landscape.hpp"
#include "sampledata/render.hpp"

namespace vorn::sample::test {

namespace {

// Closes the file on every early return below, and the in-memory raster of the edge check too.
struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};

// True when `v` is what the landscape shows somewhere within `radius` metres
// of (x, y): nearest-neighbour resampling and zone changes may pick any
// source pixel that close.
bool matches(Expect expect, uint8_t v, double x, double y, double radius) {
  // Seven offsets each way, -3 to 3, give up to 49 points spaced a third of the radius apart.
  constexpr int n = 7;
  constexpr int grey_slack = 3;
  // Starting crossed over makes the first sample set both bounds.
  int lo = 255, hi = 0;
  // The centre first, then outwards ring by ring: most cells match at once.
  for (int ring = 0; ring <= n / 2; ++ring) {
    for (int i = -ring; i <= ring; ++i) {
      for (int j = -ring; j <= ring; ++j) {
        // Skips the points that a smaller ring has already tried.
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        double px = x + radius * i / (n / 2), py = y + radius * j / (n / 2);
        if (expect == Expect::sheet_colour) {
          if (sheet_colour(px, py) == v) return true;
        } else {
          int g = photo_grey(px, py);
          lo = std::min(lo, g), hi = std::max(hi, g);
          // For greys the range seen so far counts, not single samples: after 100 and 140, any
          // value from 97 to 143 matches, which lets in values between neighbouring pixels. The
          // sums are int, so a value near 255 does not wrap.
          if (v + grey_slack >= lo && v <= hi + grey_slack) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

// The outline is in ground coordinates and must not be empty, as its first point starts the box.
// Cells well inside are compared with the landscape, cells beyond the buffer are only counted and
// checked for no-data, and those between are left out of the counts.
ResultCheck check_result(const std::string& tif, const std::vector<Xy>& outline, double buffer,
                         Expect expect) {
  ResultCheck r;
  GDALAllRegister();
  std::unique_ptr<GDALDataset, DatasetCloser> ds(
      static_cast<GDALDataset*>(GDALOpen(tif.c_str(), GA_ReadOnly)));
  if (!ds) {
    r.error = "cannot open " + tif;
    return r;
  }
  double gt[6];
  if (ds->GetGeoTransform(gt) != CE_None) {
    r.error = tif + " has no georeferencing";
    return r;
  }
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  if (srs == nullptr) {
    r.error = tif + " has no coordinate system";
    return r;
  }
  // The fallback of -999 is no possible meridian, so a missing parameter shows up as such.
  r.central_meridian = srs->GetProjParm(SRS_PP_CENTRAL_MERIDIAN, -999);
  r.false_northing = srs->GetProjParm(SRS_PP_FALSE_NORTHING, 0);
  const char* datum = srs->GetAttrValue("DATUM");
  r.nad27 = datum != nullptr && std::string(datum).find("1927") != std::string::npos;
  GDALRasterBand* band = ds->GetRasterBand(1);
  int has_nodata = 0;
  r.nodata = band->GetNoDataValue(&has_nodata);
  r.has_nodata = has_nodata != 0;
  r.has_palette = band->GetColorTable() != nullptr;
  r.cell = gt[1];
  int width = ds->GetRasterXSize(), height = ds->GetRasterYSize();
  std::vector<uint8_t> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (band->RasterIO(GF_Read, 0, 0, width, height, cells.data(), width, height, GDT_Byte, 0, 0) !=
      CE_None) {
    r.error = "cannot read " + tif;
    return r;
  }

  // The axis order is changed on a copy because the dataset owns srs. With the traditional order,
  // x is the easting on both sides of the transformation.
  OGRSpatialReference file_srs(*srs), zone15;
  file_srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // The target keeps the file's own datum, so the transformation changes only the zone. The datum
  // shift is then added as the fixed offset, the way the landscape's ground frame has it, and not
  // by a shift of PROJ's choosing.
  zone15.importFromEPSG(utm_epsg(r.nad27 ? Datum::nad27 : Datum::nad83, 15));
  zone15.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(
      OGRCreateCoordinateTransformation(&file_srs, &zone15));
  if (!ct) {
    r.error = tif + ": no transformation to zone 15";
    return r;
  }
  // Overwrites both vectors, which must be of equal length.
  auto to_ground = [&](std::vector<double>& x, std::vector<double>& y) {
    ct->Transform(x.size(), x.data(), y.data());
    for (size_t i = 0; i < x.size(); ++i) {
      if (r.nad27) x[i] += nad83_minus_nad27_east, y[i] += nad83_minus_nad27_north;
    }
  };

  // Coverage: the raster's corners against the outline's box.
  std::vector<double> cx{gt[0], gt[0] + width * gt[1], gt[0], gt[0] + width * gt[1]};
  std::vector<double> cy{gt[3], gt[3], gt[3] + height * gt[5], gt[3] + height * gt[5]};
  to_ground(cx, cy);
  double west = outline[0].x, east = west, south = outline[0].y, north_y = south;
  for (const Xy& p : outline) {
    west = std::min(west, p.x), east = std::max(east, p.x);
    south = std::min(south, p.y), north_y = std::max(north_y, p.y);
  }
  double slack = 2 * r.cell;
  // A raster from another zone lies rotated on the ground, so the worse of the two corners on each
  // side must reach the outline's box, give or take two cells.
  r.covers_box = std::max(cx[0], cx[2]) <= west + slack && std::min(cx[1], cx[3]) >= east - slack &&
                 std::min(cy[0], cy[1]) >= north_y - slack &&
                 std::max(cy[2], cy[3]) <= south + slack;

  // With 2 m cells and a buffer of 100 m, a cell counts as inside from 4 m within the outline and
  // as outside from 106 m beyond it, and is matched within 3.4 m.
  double inner = 1.5 * r.cell + 1.0, outer = buffer + 2 * r.cell + 2.0;
  double radius = 1.2 * r.cell + 1.0;
  std::vector<double> x(static_cast<size_t>(width)), y(static_cast<size_t>(width));
  for (int row = 0; row < height; ++row) {
    for (int c = 0; c < width; ++c) {
      // Filled afresh for each row, since to_ground leaves ground positions in the vectors.
      x[static_cast<size_t>(c)] = gt[0] + (c + 0.5) * gt[1];
      y[static_cast<size_t>(c)] = gt[3] + (row + 0.5) * gt[5];
    }
    to_ground(x, y);
    for (int c = 0; c < width; ++c) {
      Xy p{x[static_cast<size_t>(c)], y[static_cast<size_t>(c)]};
      uint8_t v =
          cells[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(c)];
      bool in = inside_outline(outline, p);
      double d = distance_to_outline(outline, p);
      bool nodata = r.has_nodata && v == r.nodata;
      if (in && d > inner) {
        ++r.inside;
        if (nodata) ++r.inside_nodata;
        if (expect == Expect::sheet_colour && is_collar_colour(v)) ++r.inside_collar;
        // A no-data cell this far inside never matches, even where the landscape shows the same
        // value, so it can also become the reported mismatch.
        if (!nodata && matches(expect, v, p.x, p.y, radius)) {
          ++r.inside_match;
        } else if (r.first_mismatch.empty()) {
          std::ostringstream s;
          s.precision(10);
          s << "cell (" << row << ", " << c << ") at ground " << p.x << ", " << p.y << " holds "
            << int(v) << ", the landscape shows "
            << int(expect == Expect::photo_grey ? photo_grey(p.x, p.y) : sheet_colour(p.x, p.y));
          r.first_mismatch = s.str();
        }
      } else if (!in && d > outer) {
        ++r.outside;
        if (nodata) ++r.outside_nodata;
      }
    }
  }
  return r;
}

}  // namespace vorn::sample::test

namespace vorn::sample::test {

// Works in the raster's own coordinates with no change of zone or datum: the outline must already
// be in them, apart from `northing_offset`, which is added to every northing.
EdgeCheck clip_edge_against_gdal(const std::string& tif, const std::vector<Xy>& outline,
                                 double northing_offset, double allowance) {
  EdgeCheck e;
  GDALAllRegister();
  std::unique_ptr<GDALDataset, DatasetCloser> ds(
      static_cast<GDALDataset*>(GDALOpen(tif.c_str(), GA_ReadOnly)));
  if (!ds) {
    e.error = "cannot open " + tif;
    return e;
  }
  double gt[6];
  if (ds->GetGeoTransform(gt) != CE_None) {
    e.error = tif + " has no geotransform";
    return e;
  }
  const int width = ds->GetRasterXSize();
  const int height = ds->GetRasterYSize();
  GDALRasterBand* band = ds->GetRasterBand(1);
  int has_nodata = 0;
  const double nodata = band->GetNoDataValue(&has_nodata);
  // Without a no-data value there is no telling cut cells from kept ones, so this is an error and
  // not a count of zero.
  if (!has_nodata) {
    e.error = tif + " has no nodata value";
    return e;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> cells(count);
  if (band->RasterIO(GF_Read, 0, 0, width, height, cells.data(), width, height, GDT_Byte, 0, 0,
                     nullptr) != CE_None) {
    e.error = "cannot read " + tif;
    return e;
  }
  // GDAL burns the outline on a copy of the result's grid.
  std::unique_ptr<GDALDataset, DatasetCloser> mem(
      GetGDALDriverManager()->GetDriverByName("MEM")->Create("", width, height, 1, GDT_Byte,
                                                             nullptr));
  // With the result's geotransform, GDAL burns onto exactly the same cells, and both arrays can be
  // compared index by index.
  mem->SetGeoTransform(gt);
  OGRLinearRing ring;
  for (const Xy& p : outline) ring.addPoint(p.x, p.y + northing_offset);
  ring.closeRings();
  OGRPolygon polygon;
  polygon.addRing(&ring);
  OGRGeometryH geometry = OGRGeometry::ToHandle(&polygon);
  int band_number = 1;
  double burn = 1;
  // Without options GDAL burns the cells whose centre lies in the polygon. The others keep the 0
  // that a new MEM band starts with.
  if (GDALRasterizeGeometries(mem.get(), 1, &band_number, 1, &geometry, nullptr, nullptr, &burn,
                              nullptr, nullptr, nullptr) != CE_None) {
    e.error = "GDAL could not rasterise the outline";
    return e;
  }
  std::vector<uint8_t> burnt(count);
  if (mem->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, burnt.data(), width, height,
                                      GDT_Byte, 0, 0, nullptr) != CE_None) {
    e.error = "cannot read GDAL's rasterising";
    return e;
  }
  // The distances need the same offset as the ring, or every cell would be measured from the wrong
  // edge.
  std::vector<Xy> shifted;
  for (const Xy& p : outline) shifted.push_back({p.x, p.y + northing_offset});
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const size_t k =
          static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
      const bool data = cells[k] != nodata;
      const bool in = burnt[k] == 1;
      e.burnt += in;
      e.data += data;
      if (data == in) continue;
      const Xy centre{gt[0] + (column + 0.5) * gt[1], gt[3] + (row + 0.5) * gt[5]};
      // Rounding may decide a centre almost on the line either way, so such a cell is counted
      // apart and not as a difference.
      if (distance_to_outline(shifted, centre) <= allowance) {
        ++e.near_edge;
        continue;
      }
      // The old count is tested, so only the first differing cell is described while all of them
      // are counted.
      if (e.differing++ == 0) {
        std::ostringstream where;
        where.precision(10);
        where << "cell (" << row << ", " << column << ") at " << centre.x << ", " << centre.y
              << (data ? " holds data outside" : " is nodata inside") << " the outline, "
              << distance_to_outline(shifted, centre) << " m from it";
        e.first = where.str();
      }
    }
  }
  return e;
}

}  // namespace vorn::sample::test
