// resc, al and mos against GDAL's own warping (nearest neighbour) and
// mosaicking of the same data, where the semantics agree.
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <memory>
#include <random>

#include "host/ops/raster_ops.hpp"
#include "host/tests/fixtures.hpp"
#include "host/tests/gdal_read.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using Dataset = test::GdalDataset;
using test::band_cells;

// The west and north arguments are outer edges, while make_raster takes the centre of the
// north-west cell, so each moves inward by half a cell: west 500000 with 1 m cells gives a centre
// at 500000.5.
Raster random_raster(int32_t rows, int32_t columns, double west, double north, double size,
                     unsigned seed) {
  Raster r = make_raster(rows, columns, west + size / 2, north - size / 2, size, size);
  std::mt19937 gen(seed);
  // About one cell in ten becomes 255, the no-data value the comparisons use; the rest stay within
  // 0 to 199, so none becomes 255 by chance. A fixed seed repeats the same cells on each run.
  for (auto& v : r.cells) v = static_cast<uint8_t>(gen() % 10 == 0 ? 255 : gen() % 200);
  return r;
}

// Returns void because the ASSERT macros need it; a failed one leaves only this helper and the
// calling test goes on. The dataset closes at the end of the scope, which flushes the file before
// the caller has GDAL open it.
void write_gtiff(const Raster& r, const std::string& path) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  Dataset ds(driver->Create(path.c_str(), r.columns, r.rows, 1, GDT_Byte, nullptr));
  ASSERT_TRUE(ds);
  // GDAL's geotransform starts at the outer corner of the top-left cell, not its centre, and the
  // row step is negative because rows run southward.
  double gt[6] = {r.west_edge(), r.cell_width, 0, r.north_edge(), 0, -r.cell_height};
  ds->SetGeoTransform(gt);
  OGRSpatialReference srs;
  srs.importFromEPSG(26915);
  ds->SetSpatialRef(&srs);
  ds->GetRasterBand(1)->SetNoDataValue(r.offsite);
  // RasterIO takes one non-const buffer for both directions; with GF_Write it only reads from it,
  // so the const_cast changes nothing in r. Zero spacings mean packed rows without padding.
  ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, r.columns, r.rows,
                                           const_cast<uint8_t*>(r.cells.data()), r.columns, r.rows,
                                           GDT_Byte, 0, 0, nullptr),
            CE_None);
}

// gdalwarp -r near onto the grid of `like`.
std::vector<uint8_t> gdal_warp_near(const std::string& source, const Raster& like) {
  Dataset src = test::open_dataset(source);
  EXPECT_TRUE(src);
  // The extent (west, south, east, north) and the cell size together pin the output to the grid of
  // `like`. std::to_string keeps six decimals, so edges and cell sizes must be exact to that.
  std::vector<std::string> args = {"-of",
                                   "MEM",
                                   "-r",
                                   "near",
                                   "-srcnodata",
                                   "255",
                                   "-dstnodata",
                                   "255",
                                   "-tr",
                                   std::to_string(like.cell_width),
                                   std::to_string(like.cell_height),
                                   "-te",
                                   std::to_string(like.west_edge()),
                                   std::to_string(like.south_edge()),
                                   std::to_string(like.east_edge()),
                                   std::to_string(like.north_edge())};
  // These pointers lead into the strings of args, which must stay unchanged until the options are
  // parsed; the null entry ends the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
  GDALDatasetH handle = src.get();
  Dataset out(static_cast<GDALDataset*>(GDALWarp("", nullptr, 1, &handle, options, nullptr)));
  GDALWarpAppOptionsFree(options);
  EXPECT_TRUE(out);
  // EXPECT_TRUE records the failure but does not stop, so this return keeps the null dataset from
  // being used below.
  if (!out) return {};
  EXPECT_EQ(out->GetRasterXSize(), like.columns);
  EXPECT_EQ(out->GetRasterYSize(), like.rows);
  return band_cells(*out);
}

TEST(AgainstGdal, RescNearestMatchesWarpNear) {
  vorn::test::TempDir dir;
  struct Case {
    int32_t rows, columns;
    double factor;
  };
  // Rows and columns times the factor come out whole in each case, as 30 and 39 by 1/3 give 10 and
  // 13, so partly covered edge cells are not tried here.
  const Case cases[] = {{30, 40, 0.5}, {30, 39, 1.0 / 3}, {12, 10, 2}, {20, 20, 0.25}};
  for (const auto& c : cases) {
    Raster s = random_raster(c.rows, c.columns, 500000, 5000000, 1, 7);
    write_gtiff(s, dir / "s.tif");
    Raster mine = rescale(s, c.factor, c.factor, Resampling::nearest);
    // GDAL warps onto the grid that rescale chose, so this compares the cell values; a wrong
    // extent in `mine` would not show up by itself.
    EXPECT_EQ(mine.cells, gdal_warp_near(dir / "s.tif", mine)) << c.factor;
  }
}

TEST(AgainstGdal, AlignMatchesWarpNearOntoTheBaseLattice) {
  vorn::test::TempDir dir;
  Raster base = make_raster(2, 2, 500001, 5000001, 2, 2);  // lattice on even metres
  // Shifted by a fraction of a cell, and a finer source.
  const Raster sources[] = {random_raster(25, 31, 500100.3, 4999950.6, 2, 3),
                            random_raster(40, 36, 500051.0, 4999931.0, 1, 5)};
  for (const Raster& s : sources) {
    write_gtiff(s, dir / "s.tif");
    Raster mine = align_to(base, s);
    // A west edge on the lattice lies a multiple of 2 m from 500000. An edge left at 500051 would
    // give 1 here.
    EXPECT_DOUBLE_EQ(std::fmod(mine.west_edge() - 500000, 2), 0);
    EXPECT_EQ(mine.cells, gdal_warp_near(dir / "s.tif", mine)) << s.cell_width;
  }
}

TEST(AgainstGdal, MosaicMatchesBuildVrtWithTheFirstFileOnTop) {
  vorn::test::TempDir dir;
  // The first raster overlaps both others, while the second and third only meet along north
  // 4999970. The union spans 499980 to 500080 and 4999950 to 5000020, so 50 columns by 35 rows,
  // with corners that no input covers.
  const Raster inputs[] = {random_raster(20, 30, 500000, 5000000, 2, 11),
                           random_raster(25, 20, 500040, 5000020, 2, 12),
                           random_raster(10, 50, 499980, 4999970, 2, 13)};
  std::vector<const Raster*> mine_inputs;
  std::vector<std::string> names;
  // The c_str pointers are taken only after this loop, since a growing vector may move its
  // strings.
  for (size_t k = 0; k < 3; ++k) {
    names.push_back(dir / ("m" + std::to_string(k) + ".tif"));
    write_gtiff(inputs[k], names.back());
    mine_inputs.push_back(&inputs[k]);
  }
  Raster mine = mosaic(mine_inputs);
  // A VRT draws its later sources over the earlier ones: list them reversed.
  std::vector<const char*> reversed = {names[2].c_str(), names[1].c_str(), names[0].c_str()};
  // With 255 as source no-data, such a cell in an upper file lets the lower one show through; the
  // VRT's own no-data value fills the corners outside all three.
  std::vector<std::string> args = {"-srcnodata", "255", "-vrtnodata", "255"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GDALBuildVRTOptions* options = GDALBuildVRTOptionsNew(argv.data(), nullptr);
  Dataset vrt(static_cast<GDALDataset*>(
      GDALBuildVRT((dir / "m.vrt").c_str(), 3, nullptr, reversed.data(), options, nullptr)));
  // Freed before the ASSERT, which would return from the test and leak the options. The VRT reads
  // its cells from the TIFFs on demand, so the directory, declared first, outlives it.
  GDALBuildVRTOptionsFree(options);
  ASSERT_TRUE(vrt);
  EXPECT_EQ(vrt->GetRasterXSize(), mine.columns);
  EXPECT_EQ(vrt->GetRasterYSize(), mine.rows);
  double gt[6];
  vrt->GetGeoTransform(gt);
  EXPECT_DOUBLE_EQ(gt[0], mine.west_edge());
  EXPECT_DOUBLE_EQ(gt[3], mine.north_edge());
  EXPECT_EQ(band_cells(*vrt), mine.cells);
}

}  // namespace
}  // namespace vorn::host
