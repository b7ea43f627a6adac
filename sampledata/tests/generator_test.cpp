/*
 * Reads a generated sample set back, through GDAL and as raw bytes, and compares it with the
 * landscape functions and pixel grids that describe it. The tests on the set pick products by kind
 * from the fixture's set() and open them under its root. A pixel index becomes a position through
 * the product's grid and a FrameMapper: geographic to tell which side of a sheet's edge it lies
 * on, ground to ask the landscape what it must show. The image tests sample pixels at strides and
 * judge most counts after the loops. The options test needs no set and calls generate directly.
 */
#include "sampledata/generator.hpp"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "sample_set.hpp"
#include "sampledata/doq_file.hpp"
#include "sampledata/landscape.hpp"
#include "sampledata/palette_geotiff.hpp"
#include "sampledata/sheet_names.hpp"

namespace vorn::sample::test {
namespace {

// A handle from GDALOpenEx is released with GDALClose, so the pointer carries this deleter; a test
// that leaves early on a failed ASSERT still closes its file.
struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Returns null when GDAL cannot open the path, so callers assert on the result before using it.
// Passing `flags` replaces the raster default rather than adding to it: the boundary test passes
// GDAL_OF_VECTOR alone.
Dataset open(const std::string& path, unsigned flags = GDAL_OF_RASTER) {
  GDALAllRegister();
  return Dataset(static_cast<GDALDataset*>(
      GDALOpenEx(path.c_str(), flags | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
}

// Band 1 in row-major order: pixel (col, row) is at row * width + col. A failed read is only a
// non-fatal failure, and the vector still has its full size, so the callers' indexing stays in
// range.
std::vector<uint8_t> read_band(GDALDataset& ds) {
  int w = ds.GetRasterXSize(), h = ds.GetRasterYSize();
  std::vector<uint8_t> v(static_cast<size_t>(w) * static_cast<size_t>(h));
  EXPECT_EQ(ds.GetRasterBand(1)->RasterIO(GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Byte, 0, 0),
            CE_None);
  return v;
}

// A dataset without a coordinate system compares as false instead of being dereferenced. The
// option keeps a mere difference in axis mapping between GDAL's reader and importFromEPSG from
// counting as another system.
bool same_crs(GDALDataset& ds, int epsg) {
  OGRSpatialReference expected;
  expected.importFromEPSG(epsg);
  const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
  return ds.GetSpatialRef() != nullptr && ds.GetSpatialRef()->IsSame(&expected, options);
}

// Geographic position (on the frame's datum) of a pixel centre.
Xy pixel_geo(const FrameMapper& m, const PixelGrid& g, int col, int row) {
  std::vector<double> x{g.west + (col + 0.5) * g.pixel}, y{g.north - (row + 0.5) * g.pixel};
  m.to_geographic(x, y);
  return {x[0], y[0]};
}

// The half pixel moves from the corner to the centre, and rows count southwards: with west 1000,
// north 2000 and 1 m pixels, pixel (0, 0) is at (1000.5, 1999.5).
Xy pixel_ground(const FrameMapper& m, const PixelGrid& g, int col, int row) {
  return to_ground(m, {g.west + (col + 0.5) * g.pixel, g.north - (row + 0.5) * g.pixel});
}

class SampleGenerated : public SampleSetSuite<SampleGenerated> {
 protected:
  static std::string path(const Product& p) { return set().root() + "/" + p.path; }
};

TEST_F(SampleGenerated, QuarterQuadsOnBothSidesOfTheZoneBoundaryInAllThreePlaces) {
  // Headers and images are paired by index here and in the next test; the name comparison at the
  // end of the loop is what proves that the two lists run in the same order.
  auto headers = set().of_kind(ProductKind::doq_header);
  auto images = set().of_kind(ProductKind::doq_image);
  ASSERT_EQ(headers.size(), 4u) << "the area meets one quarter quad of each of four quads";
  std::set<int> zones;
  std::set<std::string> places;
  bool split = false;
  for (size_t i = 0; i < headers.size(); ++i) {
    zones.insert(headers[i]->grid.frame.zone);
    std::string dir = headers[i]->path.substr(0, headers[i]->path.find('/'));
    std::string image_dir = images[i]->path.substr(0, images[i]->path.find('/'));
    places.insert(dir);
    places.insert(image_dir);
    split = split || dir != image_dir;
    std::string name = headers[i]->path.substr(dir.size() + 1);
    EXPECT_EQ(name.size(), 12u) << name;
    EXPECT_EQ(doq_zone(name), headers[i]->grid.frame.zone);
    // An image shares the first 11 characters of its header's name and differs only in the
    // twelfth, whatever directories the two lie in.
    EXPECT_EQ(images[i]->path.substr(image_dir.size() + 1), name.substr(0, 11) + "C");
  }
  EXPECT_EQ(zones, (std::set<int>{14, 15}));
  EXPECT_EQ(places, (std::set<std::string>{"DOQ", "DOQFIRST", "DOQSRC"}));
  EXPECT_TRUE(split) << "one image lies in another place than its header";
}

TEST_F(SampleGenerated, QuarterQuadHeadersDescribeTheirImages) {
  auto headers = set().of_kind(ProductKind::doq_header);
  auto images = set().of_kind(ProductKind::doq_image);
  bool nad27_seen = false;
  for (size_t i = 0; i < headers.size(); ++i) {
    SCOPED_TRACE(headers[i]->path);
    const PixelGrid& g = headers[i]->grid;
    std::string header = vorn::test::read_file(path(*headers[i]));
    // The header is as long as four image rows, so a width of 1000 gives 4000 bytes and the pixels
    // start on a row boundary. The fields below are read at fixed offsets.
    ASSERT_EQ(header.size(), 4u * static_cast<size_t>(g.width));
    EXPECT_EQ(std::stoi(header.substr(144, 6)), g.height);
    EXPECT_EQ(std::stoi(header.substr(150, 6)), g.width);
    int datum = std::stoi(header.substr(167, 2));
    EXPECT_EQ(datum, g.frame.datum == Datum::nad27 ? 1 : 4);
    nad27_seen = nad27_seen || datum == 1;
    EXPECT_EQ(std::stoi(header.substr(198, 6)), g.frame.zone);
    std::string image = vorn::test::read_file(path(*images[i]));
    EXPECT_EQ(image.substr(0, header.size()), header);
    EXPECT_EQ(image.size(), header.size() + static_cast<size_t>(g.width) * g.height);

    // Every sample is the landscape at its pixel centre.
    Dataset ds = open(path(*images[i]));
    ASSERT_TRUE(ds);
    EXPECT_TRUE(same_crs(*ds, utm_epsg(g.frame.datum, g.frame.zone)));
    double gt[6];
    ds->GetGeoTransform(gt);
    // GDAL's origin is thus half a metre off the grid's, which is why the sample positions below
    // come from the grid and not from gt.
    EXPECT_DOUBLE_EQ(gt[0], g.west + 0.5);  // pixel (1,1)'s centre, taken as its corner
    EXPECT_DOUBLE_EQ(gt[3], g.north - 0.5);
    EXPECT_EQ(std::fmod(gt[0], 1.0), 0.0) << "whole-metre first pixel";
    std::vector<uint8_t> v = read_band(*ds);
    FrameMapper m(g.frame);
    int checked = 0, same = 0;
    for (int row = 0; row < g.height; row += 37) {
      for (int col = 0; col < g.width; col += 41) {
        Xy p = pixel_ground(m, g, col, row);
        ++checked;
        same += v[static_cast<size_t>(row) * g.width + col] == photo_grey(p.x, p.y);
      }
    }
    // Integer arithmetic: of 2500 samples, 2500 * 999 / 1000 = 2497 must agree, so three may
    // differ.
    EXPECT_GE(same, checked * 999 / 1000);
  }
  EXPECT_TRUE(nad27_seen);
}

TEST_F(SampleGenerated, NationalSheetsHaveTheirZoneAPaletteAndACollar) {
  auto sheets = set().of_kind(ProductKind::national_sheet);
  ASSERT_EQ(sheets.size(), 4u);
  std::set<std::string> names;
  int world_files = 0;
  auto palette = sheet_palette();
  for (const Product* s : sheets) {
    SCOPED_TRACE(s->path);
    // In "DATA/O46096A1.TIF" the name is the eight characters from index 5, and the extension
    // starts at 13.
    std::string name = s->path.substr(5, 8);
    names.insert(name);
    EXPECT_EQ(s->path.substr(0, 5), "DATA/");
    EXPECT_EQ(s->path.substr(13), ".TIF");
    Dataset ds = open(path(*s));
    ASSERT_TRUE(ds);
    bool world_file = vorn::test::file_exists(set().root() + "/DATA/" + name + ".TFW");
    world_files += world_file;
    if (world_file) {
      // Georeferenced by the world file alone; the zone follows from the name.
      EXPECT_EQ(ds->GetSpatialRef(), nullptr);
      EXPECT_EQ(national_sheet_zone(name), 14) << "the zone must come from the name";
      double gt[6];
      ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
      EXPECT_NEAR(gt[0], s->grid.west, 1e-6);
      EXPECT_NEAR(gt[3], s->grid.north, 1e-6);
    } else {
      // The NAD27 UTM codes are 26700 plus the zone, so zone 14 is 26714.
      EXPECT_TRUE(same_crs(*ds, 26700 + national_sheet_zone(name)));
    }
    GDALColorTable* ct = ds->GetRasterBand(1)->GetColorTable();
    ASSERT_NE(ct, nullptr);
    for (int i : {0, 1, 2, 5, 12, 255}) {
      const GDALColorEntry* e = ct->GetColorEntry(i);
      // Palette components are in thousandths and GDAL's run to 255: 500 becomes 127.5, which
      // lround takes to 128.
      EXPECT_EQ(e->c1, std::lround(palette[i][0] * 255.0 / 1000)) << i;
      EXPECT_EQ(e->c3, std::lround(palette[i][2] * 255.0 / 1000)) << i;
    }
    // Which cell the name stands for, by the national naming.
    GeoCell cell{};
    // The cell is found by naming every grid cell until one matches, so the extent tested below
    // rests on the naming rule and not on the product's own grid.
    bool found = false;
    for (int r = 1; r <= grid_rows && !found; ++r)
      for (int c = 1; c <= grid_columns && !found; ++c)
        if (national_sheet_name(grid_cell(r, c)) == name) cell = grid_cell(r, c), found = true;
    ASSERT_TRUE(found);
    const PixelGrid& g = s->grid;
    FrameMapper m(g.frame);
    std::vector<uint8_t> v = read_band(*ds);
    // Three pixels as degrees of latitude, at about 111320 m to the degree. For longitude the same
    // angle is shorter on the ground, about two pixels at 46 degrees north.
    double px_deg = 3 * g.pixel / 111320.0;
    int inside = 0, inside_collar = 0, inside_same = 0, outside = 0, outside_collar = 0, black = 0;
    for (int row = 0; row < g.height; row += 3) {
      for (int col = 0; col < g.width; col += 3) {
        Xy geo = pixel_geo(m, g, col, row);
        uint8_t value = v[static_cast<size_t>(row) * g.width + col];
        black += value == colour::black;
        bool in = geo.y > cell.south + px_deg && geo.y < cell.north - px_deg &&
                  geo.x > cell.west + px_deg && geo.x < cell.east - px_deg;
        // Pixels from one margin inside the edge to two margins outside it fall in neither group,
        // since rounding could put them on either side. Black is counted before this split, so the
        // neatline in that band still counts.
        bool out = geo.y < cell.south - 2 * px_deg || geo.y > cell.north + 2 * px_deg ||
                   geo.x < cell.west - 2 * px_deg || geo.x > cell.east + 2 * px_deg;
        if (in) {
          ++inside;
          inside_collar += is_collar_colour(value);
          Xy p = pixel_ground(m, g, col, row);
          inside_same += value == sheet_colour(p.x, p.y);
        } else if (out) {
          ++outside;
          outside_collar += is_collar_colour(value);
        }
      }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 100) << "the window reaches beyond the cell";
    // No collar colour at all may appear inside, while the landscape comparison after it allows
    // one sample in a thousand to differ.
    EXPECT_EQ(inside_collar, 0);
    EXPECT_GE(inside_same, inside * 999 / 1000);
    EXPECT_EQ(outside_collar, outside);
    EXPECT_GT(black, 0) << "neatline and marginal text";
  }
  EXPECT_EQ(names, (std::set<std::string>{"O46096A1", "O46095A8", "O45096H1", "O45095H8"}));
  EXPECT_EQ(world_files, 1);
}

TEST_F(SampleGenerated, StateSheetsAtThreeScalesInBothPlaces) {
  auto sheets = set().of_kind(ProductKind::state_sheet);
  std::set<std::string> roots, scales;
  for (const Product* s : sheets) {
    SCOPED_TRACE(s->path);
    std::string root = s->path.substr(0, s->path.find('/'));
    roots.insert(root);
    std::string rest = s->path.substr(root.size() + 1);
    // The fixed length makes the indices below valid: the scale is at 1 to 4, and the digit before
    // ".tif" is at 19.
    ASSERT_EQ(rest.size(), std::string("q024K/q2710/drgncim3.tif").size());
    std::string scale = rest.substr(1, 4);
    scales.insert(scale);
    char digit = rest[19];
    EXPECT_EQ(digit, scale == "024K" ? '3' : scale == "100K" ? '2' : '1');
    Dataset ds = open(path(*s));
    ASSERT_TRUE(ds);
    EXPECT_TRUE(same_crs(*ds, 26915));
    ASSERT_NE(ds->GetRasterBand(1)->GetColorTable(), nullptr);
    double gt[6];
    ds->GetGeoTransform(gt);
    Scale sc = scale == "024K" ? Scale::k24 : scale == "100K" ? Scale::k100 : Scale::k250;
    EXPECT_NEAR(gt[1], scale_cell_size(sc), 1e-9);
    std::vector<uint8_t> v = read_band(*ds);
    FrameMapper m(s->grid.frame);
    int same = 0, checked = 0;
    // Every seventh pixel in row-major order; column and row come back from the index by remainder
    // and division. Here every sample must match exactly.
    for (size_t i = 0; i < v.size(); i += 7) {
      EXPECT_FALSE(is_collar_colour(v[i])) << "state sheets have no collar";
      int col = static_cast<int>(i % s->grid.width), row = static_cast<int>(i / s->grid.width);
      Xy p = pixel_ground(m, s->grid, col, row);
      ++checked;
      same += v[i] == sheet_colour(p.x, p.y);
    }
    EXPECT_EQ(same, checked);
  }
  EXPECT_EQ(roots, (std::set<std::string>{"STATE1", "STATECD"}));
  EXPECT_EQ(scales, (std::set<std::string>{"024K", "100K", "250K"}));
  EXPECT_EQ(sheets.size(), 12u) << "four sheets meet at the corner at every scale";
}

TEST_F(SampleGenerated, BoundaryFilesHoldTheOutline) {
  const auto& outline = set().outline;
  std::string dir = set().root() + "/boundary/";
  for (const char* file : {"AREA.SHP", "AREA.DXF"}) {
    SCOPED_TRACE(file);
    Dataset ds = open(dir + file, GDAL_OF_VECTOR);
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    ASSERT_EQ(layer->GetFeatureCount(), 1);
    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
    OGRGeometry* geom = f->GetGeometryRef();
    ASSERT_NE(geom, nullptr);
    const OGRLineString* ring = nullptr;
    if (wkbFlatten(geom->getGeometryType()) == wkbPolygon)
      ring = geom->toPolygon()->getExteriorRing();
    else if (wkbFlatten(geom->getGeometryType()) == wkbLineString)
      ring = geom->toLineString();
    ASSERT_NE(ring, nullptr);
    // The ring repeats its first point at the end, so four corners are stored as five points.
    ASSERT_EQ(ring->getNumPoints(), static_cast<int>(outline.size()) + 1);
    EXPECT_TRUE(ring->get_IsClosed());
    for (int i = 0; i < static_cast<int>(outline.size()); ++i) {
      EXPECT_NEAR(ring->getX(i), outline[i].x, 1e-6);
      EXPECT_NEAR(ring->getY(i), outline[i].y, 1e-6);
    }
  }
  for (bool shortened : {false, true}) {
    SCOPED_TRACE(shortened);
    std::string bytes = vorn::test::read_file(dir + (shortened ? "AREAN.DGT" : "AREA.DGT"));
    ASSERT_GE(bytes.size(), 128u + 14u);
    double box[4];
    std::memcpy(box, bytes.data(), sizeof box);
    // The shortened file holds the same outline with every northing reduced by one constant, so
    // its box and points are compared after the same subtraction.
    double dy = shortened ? northing_shortening : 0;
    double west = 1e12, south = 1e12, east = -1e12, north = -1e12;
    for (const Xy& p : outline) {
      west = std::min(west, p.x), east = std::max(east, p.x);
      south = std::min(south, p.y - dy), north = std::max(north, p.y - dy);
    }
    EXPECT_EQ(box[0], west);
    EXPECT_EQ(box[1], south);
    EXPECT_EQ(box[2], east);
    EXPECT_EQ(box[3], north);
    if (shortened) {
      EXPECT_LT(box[3], 1e6);
    }
    // The count is of coordinate values, not points: four corners plus the closing one give 10.
    // The fields are copied with memcpy because offsets such as 142 are not aligned for their
    // types.
    int16_t n;
    std::memcpy(&n, bytes.data() + 128 + 12, 2);
    ASSERT_EQ(n, static_cast<int16_t>(2 * (outline.size() + 1)));
    for (size_t i = 0; i <= outline.size(); ++i) {
      int32_t xy[2];
      // Points are 32-bit hundredths of a metre from the box's south-west corner, so 12.34 m east
      // of it is stored as 1234. The index wraps at the end to meet the closing point.
      std::memcpy(xy, bytes.data() + 128 + 14 + 8 * i, 8);
      const Xy& p = outline[i % outline.size()];
      EXPECT_EQ(xy[0], std::lround((p.x - west) * 100));
      EXPECT_EQ(xy[1], std::lround((p.y - dy - south) * 100));
    }
    // Each value takes 4 bytes, so n = 10 puts the label 40 bytes after the first point. The label
    // is a bare 14-byte record without coordinates, and the file ends with it.
    size_t label_at = 128 + 14 + 4 * static_cast<size_t>(n);
    ASSERT_EQ(bytes.size(), label_at + 14);
    int32_t label;
    std::memcpy(&label, bytes.data() + label_at, 4);
    std::memcpy(&n, bytes.data() + label_at + 12, 2);
    EXPECT_EQ(label, 1);
    EXPECT_EQ(n, 0);
  }
}

TEST(SampleGeneratorOptions, RefusesNonsense) {
  Options o;
  EXPECT_THROW(generate(o), std::invalid_argument);  // no directory
  vorn::test::TempDir dir;
  o.root = dir.path();
  // Each step repairs the fault before it and brings in a new one, so a throw cannot be owed to
  // the earlier fault.
  o.area_radius = 10;
  EXPECT_THROW(generate(o), std::invalid_argument);
  o.area_radius = 500;
  o.margin = -1;
  EXPECT_THROW(generate(o), std::invalid_argument);
}

}  // namespace
}  // namespace vorn::sample::test
