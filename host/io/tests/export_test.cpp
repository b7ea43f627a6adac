// The exports read back with GDAL: size, georeferencing, CRS, palette,
// nodata and every cell.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "host/engine.hpp"
#include "host/io/color_table.hpp"
#include "host/io/exports.hpp"
#include "host/script/command.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/fixtures.hpp"
#include "host/tests/gdal_read.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using Dataset = test::GdalDataset;
using test::band_cells;

// Runs the export commands as scripts and checks the files they leave, mostly by opening them with
// GDAL. SetUp gives each test a temporary directory holding a colour file under host/color and a
// small raster saved as PARK.VRN. The run method plays a script there with host/ as the engine's
// directory, returns its status and collects its messages in err_, which the assertions print on
// failure. Tests then compare the opened dataset with the raster in memory, or with a second file
// written by GDAL alone. A few tests call the CRS and colour helpers directly, without a script.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    register_all_commands();
    vorn::test::make_dirs(dir_ / "host/color");
    // A grey ramp with two marked entries.
    std::string table;
    // Intensities run from 0 to 1000, so entry v gets v * 1000 / 255 in whole numbers: entry 128
    // gets 501 and entry 255 gets 1000.
    for (int v = 0; v < 256; ++v) {
      int i = v * 1000 / 255;
      // Entry 1 has three different channels, so a swap of red, green or blue shows up in the
      // tests; the grey entries could not reveal it.
      if (v == 1)
        table += "  1 1000    0  500\r\n";
      else
        table += std::to_string(v) + " " + std::to_string(i) + " " + std::to_string(i) + " " +
                 std::to_string(i) + "\r\n";
    }
    vorn::test::write_file(dir_ / "host/color/bw256.clr", table);
    raster_ = test::grid({"0123", "45X7"}, 500001, 5000001 - 2, 2);
    // Cells 2 wide and 3 high make a mix-up of the two sizes visible. The y values are those of
    // cell centres, so with two rows bottom_y must lie one cell height below top_y: 4999999 - 3 =
    // 4999996.
    raster_.cell_height = 3;
    raster_.bottom_y = raster_.top_y - 3;
    write_vorn(dir_ / "PARK.VRN", raster_);
  }
  // Names in the script resolve against the temporary directory. Nothing here empties out_ and
  // err_, so a test that runs several scripts sees the messages of the earlier ones too.
  int run(const std::vector<std::string>& lines) {
    vorn::test::ScopedCwd cwd(dir_.path());
    return run_script_text(vorn::test::crlf(lines), dir_.path() + "/host/", out_, err_);
  }

  vorn::test::TempDir dir_;
  Raster raster_;
  std::ostringstream out_, err_;
};

TEST_F(Export, GeoTiffCarriesGeoreferencingPaletteNodataAndCells) {
  ASSERT_EQ(run({"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: PARK.VRN",
                 "New TIFF file: PARK.TIF", "Color file: bw256", "Command: q"}),
            0)
      << err_.str();
  Dataset ds = test::open_dataset(dir_ / "PARK.TIF");
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->GetRasterXSize(), 4);
  EXPECT_EQ(ds->GetRasterYSize(), 2);
  // GDAL's transform starts from the outer corner of the first cell, while the raster keeps
  // centres: 500001 less half of the width 2 gives 500000.
  double gt[6];
  ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
  EXPECT_DOUBLE_EQ(gt[0], 500000);  // outer west edge
  EXPECT_DOUBLE_EQ(gt[1], 2);
  EXPECT_DOUBLE_EQ(gt[3], 5000000.5);  // outer north edge: centre 4999999 + 1.5
  EXPECT_DOUBLE_EQ(gt[5], -3);
  EXPECT_STREQ(ds->GetMetadataItem(GDALMD_AREA_OR_POINT), GDALMD_AOP_AREA);
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  // EPSG 26915 is NAD83 / UTM zone 15N.
  EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "26915");
  GDALRasterBand* band = ds->GetRasterBand(1);
  // GetNoDataValue returns a number even when the band has none set, so the flag has to be checked
  // as well.
  int has_nodata = 0;
  EXPECT_EQ(band->GetNoDataValue(&has_nodata), 255);
  EXPECT_TRUE(has_nodata);
  GDALColorTable* ct = band->GetColorTable();
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(ct->GetColorEntry(1)->c1, 255);
  EXPECT_EQ(ct->GetColorEntry(1)->c2, 0);
  // 500 of 1000 is 127.5 of 255, which rounds up to 128.
  EXPECT_EQ(ct->GetColorEntry(1)->c3, 128);
  EXPECT_EQ(ct->GetColorEntry(128)->c1, 128);  // 501 of 1000
  EXPECT_EQ(ct->GetColorEntry(255)->c1, 255);
  EXPECT_EQ(band_cells(*ds), raster_.cells);
  // The exact listing also shows that no temporary and no .aux.xml file stays beside the results.
  EXPECT_EQ(vorn::test::list_dir(dir_.path()),
            (std::vector<std::string>{"PARK.TFW", "PARK.TIF", "PARK.VRN", "host"}));
  // A world file lists the cell width, two rotation terms, the negative cell height, and then the
  // centre of the upper left cell. Its last two numbers therefore differ from gt[0] and gt[3] by
  // half a cell.
  EXPECT_EQ(vorn::test::read_file(dir_ / "PARK.TFW"),
            vorn::test::crlf({"2.0000000000", "0.0000000000", "0.0000000000", "-3.0000000000",
                              "500001.0000000000", "4999999.0000000000"}));
}

// The GeoTIFF's bytes are those GDAL writes when handed every cell through
// RasterIO: whole strips go to it past its cache, in file order, and a short
// last strip through RasterIO.
TEST_F(Export, GeoTiffBytesAreThoseOfAPlainGdalWrite) {
  // With strips of about 8192 bytes, 100 columns give 81 rows a strip: 12 whole strips hold 972
  // rows and the last one holds 28. At 9001 columns a row is a strip of its own, and the 3 x 5
  // raster is a single short strip.
  struct Case {
    int rows, columns;  // strips of 1 row when wide, of several rows and a short last one when not
  } cases[] = {{1000, 100}, {701, 9001}, {3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    Raster r = make_raster(c.rows, c.columns, 500001, 5000001, 2, 2);
    // The multiplier scatters the values so that a misplaced row or strip changes the bytes. The
    // cast keeps bits 24 to 31 of the product: k = 1 gives 158 and k = 2 gives 60.
    for (size_t k = 0; k < r.cell_count(); ++k)
      r.cells[k] = static_cast<uint8_t>((k * 2654435761u) >> 24);
    write_vorn(dir_ / "BIG.VRN", r);
    ASSERT_EQ(
        run({"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: BIG.VRN",
             "New TIFF file: BIG.TIF", "Color file: bw256", "Command: q"}),
        0)
        << err_.str();
    Dataset made = test::open_dataset(dir_ / "BIG.TIF");
    ASSERT_TRUE(made);
    const char* options[] = {"PROFILE=GDALGeoTIFF", nullptr};
    {
      // The inner block ends the life of this dataset, which makes GDAL finish PLAIN.TIF on disk
      // before its bytes are read below.
      Dataset plain(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
          (dir_ / "PLAIN.TIF").c_str(), c.columns, c.rows, 1, GDT_Byte,
          const_cast<char**>(options)));
      ASSERT_TRUE(plain);
      double gt[6];
      // Georeferencing, CRS and palette are taken from the exported file, so the comparison is
      // about how the cells and tags are laid out. Whether those values are right is checked by
      // the GeoTIFF test above.
      made->GetGeoTransform(gt);
      plain->SetGeoTransform(gt);
      plain->SetSpatialRef(made->GetSpatialRef());
      plain->SetMetadataItem(GDALMD_AREA_OR_POINT, GDALMD_AOP_AREA);
      GDALRasterBand* band = plain->GetRasterBand(1);
      band->SetColorTable(made->GetRasterBand(1)->GetColorTable());
      band->SetNoDataValue(255);
      ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, c.columns, c.rows, r.cells.data(), c.columns, c.rows,
                               GDT_Byte, 0, 0, nullptr),
                CE_None);
    }
    made.reset();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
    EXPECT_TRUE(vorn::test::read_file(dir_ / "BIG.TIF") ==
                vorn::test::read_file(dir_ / "PLAIN.TIF"));
    std::remove((dir_ / "BIG.TIF").c_str());
    std::remove((dir_ / "BIG.TFW").c_str());
  }
}

TEST_F(Export, CoordinateSystemFollowsZoneDatumAndNorthingForm) {
  struct Case {
    int zone;
    Datum datum;
    const char* epsg;
  };
  // The codes are 26900 plus the zone for NAD83 and 26700 plus the zone for NAD27.
  const Case cases[] = {{14, Datum::nad83, "26914"},
                        {16, Datum::nad83, "26916"},
                        {14, Datum::nad27, "26714"},
                        {15, Datum::nad27, "26715"},
                        {16, Datum::nad27, "26716"}};
  for (const auto& c : cases) {
    Raster r = raster_;
    r.zone = static_cast<int16_t>(c.zone);
    r.datum = c.datum;
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(raster_crs_wkt(r).c_str()), OGRERR_NONE);
    EXPECT_STREQ(srs.GetAuthorityCode(nullptr), c.epsg) << c.zone;
  }
  Raster bad = raster_;
  // A zone without a supported code has to throw, not yield some other system.
  bad.zone = 40;
  EXPECT_THROW(raster_crs_wkt(bad), CommandError);
}

TEST_F(Export, ShortenedNorthingsLandWhereTheFullOnesWould) {
  Raster r = raster_;
  r.short_northings = true;
  // The top centre 4999999 becomes 299999, which puts the outer north edge at 300000.5.
  r.top_y -= 4700000;
  r.bottom_y -= 4700000;
  write_vorn(dir_ / "SHORT.VRN", r);
  // The names carry no extension here: the raster is found as SHORT.VRN and the result opens as
  // SHORT.tif. The colour file is given by a full path that mixes slash and backslash.
  ASSERT_EQ(run({"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: SHORT",
                 "New TIFF file: SHORT", "Color file: " + dir_.path() + "/host/color\\bw256.clr",
                 "Command: q"}),
            0)
      << err_.str();
  Dataset ds = test::open_dataset(dir_ / "SHORT.tif");
  ASSERT_TRUE(ds);
  OGRSpatialReference srs(*ds->GetSpatialRef());
  // With a changed false northing the projection is no longer EPSG 26915, so it must not carry
  // that code.
  EXPECT_EQ(srs.GetAuthorityCode("PROJCS"), nullptr);
  EXPECT_DOUBLE_EQ(srs.GetProjParm(SRS_PP_FALSE_NORTHING), -4700000);
  double gt[6];
  ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
  OGRSpatialReference full;
  full.importFromEPSG(26915);
  // Both systems use easting, northing order, so x and y mean the same on either side of the
  // transformation.
  full.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> to_full(
      OGRCreateCoordinateTransformation(&srs, &full));
  ASSERT_TRUE(to_full);
  double x = gt[0], y = gt[3];
  // The false northing of -4700000 is undone here: 300000.5 + 4700000 = 5000000.5, the edge that
  // the full northings give.
  ASSERT_TRUE(to_full->Transform(1, &x, &y));
  EXPECT_NEAR(x, 500000, 1e-3);
  EXPECT_NEAR(y, 5000000.5, 1e-3);
}

TEST_F(Export, ErdasGisOpensWithItsTrailerColours) {
  ASSERT_EQ(run({"Command: exp", "VORN7 file type: 1", "Export file type: 2", "VORN file: PARK.VRN",
                 "New Erdas file: PARK.GIS", "Color file: bw256", "Legend file: ", "Command: q"}),
            0)
      << err_.str();
  EXPECT_EQ(
      vorn::test::list_dir(dir_.path()),
      (std::vector<std::string>{"PARK.GIS", "PARK.GIS.aux.xml", "PARK.TRL", "PARK.VRN", "host"}));
  Dataset ds = test::open_dataset(dir_ / "PARK.GIS");
  ASSERT_TRUE(ds);
  EXPECT_STREQ(ds->GetDriver()->GetDescription(), "LAN");
  EXPECT_EQ(ds->GetRasterXSize(), 4);
  EXPECT_EQ(ds->GetRasterYSize(), 2);
  double gt[6];
  ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
  EXPECT_NEAR(gt[0], 500000, 0.5);  // the format holds 32-bit reals
  EXPECT_DOUBLE_EQ(gt[1], 2);
  // Near 5,000,000 neighbouring 32-bit reals are 0.5 apart, so the tolerance is one step of the
  // format.
  EXPECT_NEAR(gt[3], 5000000.5, 0.5);
  EXPECT_DOUBLE_EQ(gt[5], -3);
  GDALColorTable* ct = ds->GetRasterBand(1)->GetColorTable();
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(ct->GetColorEntry(1)->c1, 255);
  EXPECT_EQ(ct->GetColorEntry(1)->c2, 0);
  EXPECT_EQ(ct->GetColorEntry(1)->c3, 128);
  EXPECT_EQ(ct->GetColorEntry(200)->c2, 200);
  EXPECT_EQ(band_cells(*ds), raster_.cells);
}

// The trailer's histogram of a raster large enough for several threads
// against a plain count; each count is four bytes, low byte first.
TEST_F(Export, ErdasTrailerCountsEveryCellOfALargeRaster) {
  // 2,556,203 cells. Every 97th is set to 7, so that value alone has at least 26,353 cells and its
  // count needs more than the lowest byte.
  Raster big = make_raster(1501, 1703, 500001, 5000001, 2, 2);
  for (size_t k = 0; k < big.cell_count(); ++k)
    big.cells[k] = k % 97 == 0 ? 7 : static_cast<uint8_t>((k * 2654435761u) >> 26);
  write_vorn(dir_ / "BIG.VRN", big);
  ASSERT_EQ(run({"Command: exp", "VORN7 file type: 1", "Export file type: 2", "VORN file: BIG.VRN",
                 "New Erdas file: BIG.GIS", "Color file: bw256", "Legend file: ", "Command: q"}),
            0)
      << err_.str();
  std::vector<uint32_t> expected(256, 0);
  for (size_t k = 0; k < big.cell_count(); ++k) ++expected[big.cells[k]];
  const std::string trailer = vorn::test::read_file(dir_ / "BIG.TRL");
  ASSERT_EQ(trailer.size(), 16u * 128);
  std::vector<uint32_t> counts(256, 0);
  // The counts start at byte 1024 and their 256 * 4 bytes run to the end of the 2048-byte trailer;
  // the count of value 7 is at 1052. Without the cast to unsigned char, a byte of 128 or more
  // could be sign-extended and spoil the higher bits.
  for (size_t v = 0; v < 256; ++v)
    for (size_t b = 0; b < 4; ++b)
      counts[v] |= static_cast<uint32_t>(static_cast<unsigned char>(trailer[8 * 128 + 4 * v + b]))
                   << (8 * b);
  EXPECT_EQ(counts, expected);
  Dataset ds = test::open_dataset(dir_ / "BIG.GIS");
  ASSERT_TRUE(ds);
  EXPECT_TRUE(band_cells(*ds) == big.cells.to_vector());
}

TEST_F(Export, FailuresLeaveNoResult) {
  // The first export fails on its colour file and the second on its type. Finding both messages
  // shows that the script goes on after a failed command, while the status still reports the
  // failure.
  EXPECT_EQ(run({"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: PARK",
                 "New TIFF file: A.TIF", "Color file: nosuch", "Command: exp", "VORN7 file type: 1",
                 "Export file type: 4", "VORN file: PARK", "New TIFF file: B.TIF",
                 "Color file: bw256", "Command: q"}),
            1);
  EXPECT_NE(err_.str().find("color file"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("export file type 4"), std::string::npos) << err_.str();
  EXPECT_FALSE(vorn::test::file_exists(dir_ / "A.TIF"));
  EXPECT_FALSE(vorn::test::file_exists(dir_ / "B.TIF"));
}

TEST(ColorTable, BareNamesAreInTheEnginesColorDirectory) {
  // A bare name gets the engine's color directory, and .clr if it lacks it. A name with a
  // directory is kept as it stands, so /x/ plays no part in the third case.
  EXPECT_EQ(color_file_path("bw256", "/h/"), "/h/color/bw256.clr");
  EXPECT_EQ(color_file_path("drg.clr", "/h/"), "/h/color/drg.clr");
  EXPECT_EQ(color_file_path("/h/color\\drg.clr", "/x/"), "/h/color\\drg.clr");
  EXPECT_EQ(scale_intensity(0), 0);
  // 996 * 255 / 1000 is 253.98, so 254 shows rounding where cutting the fraction would give 253.
  EXPECT_EQ(scale_intensity(996), 254);
  EXPECT_EQ(scale_intensity(1000), 255);
}

}  // namespace
}  // namespace vorn::host
