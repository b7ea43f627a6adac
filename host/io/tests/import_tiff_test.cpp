// TIFF import: GeoTIFF tags or a world file, the palette, zone and datum.
#include "host/io/import_tiff.hpp"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/import_dispatch.hpp"
#include "host/io/tests/tiff_damage.hpp"
#include "host/tests/import_fakes.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

constexpr int kColumns = 40;
constexpr int kRows = 30;
constexpr int kColours = 13;

// Values run from 0 to 12, so each has an entry in the 13-colour palette. One column on adds 1 and
// one row on adds 3 (modulo 13): sample(0, 1) is 1 and sample(1, 0) is 3. Cells shifted by one, or
// read with rows and columns swapped, therefore do not match.
uint8_t sample(int row, int column) { return static_cast<uint8_t>((row * 3 + column) % kColours); }

// What write_tiff puts into a test sheet. The defaults give one band with GeoTIFF georeferencing
// but no coordinate system, so a test sets just the fields its case turns on.
struct TiffLayout {
  int epsg = 0;           // 0: no coordinate system
  bool transform = true;  // GeoTIFF georeferencing
  int bands = 1;
  double west = 600000.0;  // outer north-west corner
  double north = 4900000.0;
  double cell = 2.4384;
};

// A failed ASSERT here ends this function and not the calling test, which then runs on without a
// complete file.
void write_tiff(const std::string& path, const TiffLayout& layout) {
  GDALAllRegister();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kColumns, kRows,
                               layout.bands, GDT_Byte, nullptr);
  ASSERT_NE(ds, nullptr);
  if (layout.transform) {
    // GDAL's order: x of the outer west edge, pixel width, rotation, y of the outer north edge,
    // rotation, pixel height. The height is negative because rows run southwards.
    double gt[6] = {layout.west, layout.cell, 0, layout.north, 0, -layout.cell};
    GDALSetGeoTransform(ds, gt);
  }
  if (layout.epsg != 0) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, layout.epsg);
    // The dataset keeps its own copy of the reference, so the handle made here still has to be
    // destroyed.
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
  }
  std::vector<uint8_t> cells;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) cells.push_back(sample(r, c));
  }
  // GDAL numbers bands from 1. Every band gets the same cells: the three-band sheet is for a test
  // that expects a refusal and never looks at them.
  for (int b = 1; b <= layout.bands; ++b) {
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b), GF_Write, 0, 0, kColumns, kRows, cells.data(),
                           kColumns, kRows, GDT_Byte, 0, 0),
              CE_None);
  }
  // A colour table goes with a one-band image, so the three-band sheet gets none. Each channel
  // changes by its own step (entry 12 is 228, 171, 60), which makes swapped channels show and
  // keeps the values within 0 to 255.
  if (layout.bands == 1) {
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    for (int i = 0; i < kColours; ++i) {
      GDALColorEntry e{static_cast<short>(i * 19), static_cast<short>(255 - i * 7),
                       static_cast<short>(i * 5), 255};
      GDALSetColorEntry(table, i, &e);
    }
    GDALSetRasterColorTable(GDALGetRasterBand(ds, 1), table);
    GDALDestroyColorTable(table);
  }
  // Closing writes out what GDAL still holds in memory; until then the file on disk may be
  // incomplete.
  GDALClose(ds);
}

void expect_cells(const Raster& r) {
  // The size is checked first and ends the function when wrong, because the loops below index the
  // raster by the expected size.
  ASSERT_EQ(r.rows, kRows);
  ASSERT_EQ(r.columns, kColumns);
  // Mismatches are counted, so a wrong sheet gives one failure and not up to 1200.
  size_t wrong = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column)
      wrong += r.at(row, column) != sample(row, column);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(ImportTiff, GeoTiffInNad27Zone16KeepsPaletteAndGeoreferencing) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  TiffLayout layout;
  // NAD27 / UTM zone 16N.
  layout.epsg = 26716;
  write_tiff(dir / "O44087A1.TIF", layout);
  MemoryWorkspace ws;
  // Pairs of a prompt and its answer. The raster answered as t$1.vrn is looked up below as t$1.
  CommandRun run(ws, {{"VORN7 file type: ", "1"},
                      {"Import file type: ", "12"},
                      {"TIFF File: ", "O44087A1"},  // ".tif" added, the case resolved
                      {"New VORN file: ", "t$1.vrn"},
                      {"Description: ", "O44087A1"}});
  imp_command(run.context);
  ASSERT_TRUE(ws.exists("t$1"));
  const Raster& r = ws.get("t$1");
  expect_cells(r);
  EXPECT_EQ(r.zone, 16);
  EXPECT_EQ(r.datum, Datum::nad27);
  EXPECT_EQ(r.description, "O44087A1");
  EXPECT_DOUBLE_EQ(r.cell_width, layout.cell);
  EXPECT_DOUBLE_EQ(r.cell_height, layout.cell);
  // The tags give the outer corner while left_x and bottom_y are cell centres, so the edges must
  // come back by undoing the half-cell step: left_x is 600000 + 1.2192 = 600001.2192.
  EXPECT_DOUBLE_EQ(r.west_edge(), layout.west);
  EXPECT_DOUBLE_EQ(r.north_edge(), layout.north);
  EXPECT_DOUBLE_EQ(r.left_x, layout.west + layout.cell / 2);
  // The centre of the last of 30 rows lies 29.5 cells below the north edge: 4900000 - 29.5 *
  // 2.4384 = 4899928.0672.
  EXPECT_DOUBLE_EQ(r.bottom_y, layout.north - (kRows - 0.5) * layout.cell);
  ASSERT_EQ(r.palette.size(), 256u);  // a TIFF colour map always has 2^8 entries
  // Checks the 13 entries write_tiff set; the other 243 are padding.
  for (int i = 0; i < kColours; ++i) {
    EXPECT_EQ(r.palette[i].red, i * 19);
    EXPECT_EQ(r.palette[i].green, 255 - i * 7);
    EXPECT_EQ(r.palette[i].blue, i * 5);
  }
}

TEST(ImportTiff, ZoneAndDatumComeFromTheCoordinateSystem) {
  // These EPSG codes end in the UTM zone: 267xx is NAD27, 269xx is NAD83 and 326xx is WGS 84
  // north, so 26714 is zone 14 on NAD27.
  const struct {
    int epsg;
    int zone;
    Datum datum;
  } cases[] = {
      {26715, 15, Datum::nad27}, {26714, 14, Datum::nad27}, {26915, 15, Datum::nad83},
      {26916, 16, Datum::nad83}, {32615, 15, Datum::nad83},  // WGS 84 is taken for NAD83
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    TiffLayout layout;
    layout.epsg = c.epsg;
    // A name like s26715.tif does not have the form of O44093A1, so the zone has to come from the
    // tags.
    const std::string name = "s" + std::to_string(c.epsg) + ".tif";
    write_tiff(dir / name, layout);
    const Raster r = read_tiff(name);
    EXPECT_EQ(r.zone, c.zone) << c.epsg;
    EXPECT_EQ(r.datum, c.datum) << c.epsg;
  }
}

TEST(ImportTiff, WorldFileOnlySheetTakesItsZoneFromItsNameOnNad27) {
  // Digits 4 to 6 of the name are a west longitude, and the block lies west of it. O44096B2 covers
  // 96 to 97 W and so falls in zone 14 (102 to 96 W), although 96 W itself is where zone 15
  // begins; P44090H8 is in zone 15 for the same reason.
  const struct {
    const char* name;
    int zone;
  } cases[] = {
      {"O44097A1", 14}, {"O44096B2", 14}, {"O44095A1", 15}, {"P44090H8", 15}, {"O44089A1", 16}};
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    TiffLayout layout;
    // With epsg left at 0 as well, the image says nothing of its place: position comes from the
    // world file, the zone from the name, and the datum is taken as NAD27.
    layout.transform = false;
    write_tiff(dir / (std::string(c.name) + ".TIF"), layout);
    // The world file gives the centre of the north-west pixel.
    vorn::test::write_file(dir / (std::string(c.name) + ".TFW"),
                           "2.4384\n0\n0\n-2.4384\n512001.2192\n4981998.7808\n");
    // Asked for as .tif while the files end in .TIF and .TFW, so both the image and its world file
    // must be found in spite of the case.
    const Raster r = read_tiff(std::string(c.name) + ".tif");
    expect_cells(r);
    EXPECT_EQ(r.zone, c.zone) << c.name;
    EXPECT_EQ(r.datum, Datum::nad27) << c.name;
    // World file coordinates are pixel centres already and go into the raster unchanged. Adding
    // half a cell, as the corner in the tags needs, would shift the sheet by 1.2192 m.
    EXPECT_DOUBLE_EQ(r.left_x, 512001.2192) << c.name;
    EXPECT_DOUBLE_EQ(r.top_y, 4981998.7808) << c.name;
    EXPECT_EQ(r.palette.size(), 256u);
  }
}

TEST(ImportTiff, UnusableTiffsAreRefusedAndLeaveNoRaster) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  // The sheet's name does hold a block longitude, so the missing position is what gets it refused.
  TiffLayout none;
  none.transform = false;
  write_tiff(dir / "O44093A1.tif", none);  // no tags, no world file
  // Position and coordinate system are both there, but EPSG 4326 is latitude and longitude in
  // degrees and not a UTM zone.
  TiffLayout geographic;
  geographic.epsg = 4326;
  geographic.west = -93.0;
  geographic.north = 45.0;
  geographic.cell = 0.001;
  write_tiff(dir / "geo.tif", geographic);
  // Zone and position are good here, which leaves the three bands as the one reason to refuse.
  TiffLayout rgb;
  rgb.epsg = 26915;
  rgb.bands = 3;
  write_tiff(dir / "rgb.tif", rgb);
  // The world file written for this sheet is usable, but neither the tags nor the name drgncim3
  // gives a zone.
  TiffLayout nameless;
  nameless.transform = false;
  write_tiff(dir / "drgncim3.tif", nameless);
  vorn::test::write_file(dir / "drgncim3.tfw", "2\n0\n0\n-2\n500001\n4999999\n");
  // World files whose numbers read but lie beyond any map, or are no number.
  const std::pair<const char*, const char*> world_files[] = {
      {"far", "2\n0\n0\n-2\n1e308\n4999999\n"},
      {"south", "2\n0\n0\n-2\n500001\n-2e9\n"},
      {"wide", "1e300\n0\n0\n-2\n500001\n4999999\n"},
      {"nan", "2\n0\n0\n-2\n500001\nnan\n"},
  };
  // These sheets lack a zone just as drgncim3 does, yet the cases below expect the complaint about
  // the number: bad coordinates must be reported ahead of a missing block longitude.
  for (const auto& [name, text] : world_files) {
    write_tiff(dir / (std::string(name) + ".tif"), nameless);
    vorn::test::write_file(dir / (std::string(name) + ".tfw"), text);
  }
  // Each reason is a fragment of the message. Edges are worked out from pixel centres: in
  // south.tif the centre is at -2000000000 and the pixel is 2 high, so the north edge is
  // -1999999999. In wide.tif the west edge would be out of range too, but the message must name
  // the pixel width.
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"O44093A1", "no georeferencing"},
      {"geo.tif", "UTM"},
      {"rgb.tif", "bands"},
      {"drgncim3", "block longitude"},
      {"missing.tif", "cannot be read"},
      {"far", "TIFF far.tif: west edge 1e+308 lies beyond"},
      {"south", "TIFF south.tif: north edge -1999999999 lies beyond"},
      {"wide", "TIFF wide.tif: pixel width 1e+300 lies beyond"},
      {"nan", "TIFF nan.tif: north edge nan is not a finite number"},
  };
  for (const auto& c : cases) {
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", "1"},
                        {"Import file type: ", "12"},
                        {"TIFF File: ", c.file},
                        {"New VORN file: ", "t$1.vrn"},
                        {"Description: ", ""}});
    // ADD_FAILURE lets the loop go on to the remaining files, where FAIL would end the test.
    try {
      imp_command(run.context);
      ADD_FAILURE() << c.file << ": accepted";
    } catch (const CommandError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // Stands after the try block, so it is checked whether the import threw or not.
    EXPECT_FALSE(ws.exists("t$1")) << c.file;
  }
}

// A 4 x 2 sheet of the given cells, with a palette of `colours` entries (none
// when 0; grey by index, entries 250 to 255 white unless `unique_white`) and a
// nodata value.
void write_small_tiff(const std::string& path, const std::vector<uint8_t>& cells, int colours,
                      std::optional<double> nodata, bool unique_white) {
  GDALAllRegister();
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 4, 2, 1, GDT_Byte, nullptr);
  ASSERT_NE(ds, nullptr);
  double gt[6] = {600000, 2.4384, 0, 4900000, 0, -2.4384};
  GDALSetGeoTransform(ds, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 26715);
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  // GDALRasterIO takes one non-const buffer for reading and writing; with GF_Write it just reads
  // from it, so casting away const changes nothing in `cells`.
  ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 4, 2, const_cast<uint8_t*>(cells.data()), 4, 2,
                         GDT_Byte, 0, 0),
            CE_None);
  if (colours > 0) {
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    for (int i = 0; i < colours; ++i) {
      // With 13 colours the index never reaches 250, so that palette has no white entry at all.
      const auto v = static_cast<short>(i >= 250 && !unique_white ? 255 : i);
      GDALColorEntry e{v, v, v, 255};
      GDALSetColorEntry(table, i, &e);
    }
    GDALSetRasterColorTable(band, table);
    GDALDestroyColorTable(table);
  }
  if (nodata) GDALSetRasterNoDataValue(band, *nodata);
  GDALClose(ds);
}

TEST(ImportTiff, DeclaredNodataBecomesOffsiteAndDataWhiteStaysData) {
  // Holds two cells of 255, the number the note must give, and one each of 254 and 250 to show
  // that other high values are not swept along with them.
  const std::vector<uint8_t> cells = {0, 7, 255, 254, 255, 12, 0, 250};
  // 255 is the offsite value, so declared nodata moves to 255 and data cells of 255 must move
  // elsewhere. They go to the highest other entry of the same colour: 254 as a rule, but 253 when
  // 254 is the nodata value and itself becomes 255. A sheet without a palette uses 254. When no
  // entry shares the colour the cells stay 255 and are noted.
  const struct {
    const char* name;
    int colours;
    bool unique_white;
    std::optional<double> nodata;
    std::vector<uint8_t> expected;
    bool noted;  // white had to become offsite, and the import says so
  } cases[] = {
      {"grey, no nodata", 0, false, std::nullopt, {0, 7, 254, 254, 254, 12, 0, 250}, false},
      {"grey, nodata 0", 0, false, 0.0, {255, 7, 254, 254, 254, 12, 255, 250}, false},
      {"grey, nodata 255", 0, false, 255.0, {0, 7, 255, 254, 255, 12, 0, 250}, false},
      {"palette with another white",
       256,
       false,
       std::nullopt,
       {0, 7, 254, 254, 254, 12, 0, 250},
       false},
      {"palette, nodata 254", 256, false, 254.0, {0, 7, 253, 255, 253, 12, 0, 250}, false},
      // The TIFF colour map has 256 entries: GDAL pads a short palette with black.
      {"palette of 13 colours", 13, false, std::nullopt, {0, 7, 254, 254, 254, 12, 0, 250}, false},
      {"palette whose white has no twin",
       256,
       true,
       std::nullopt,
       {0, 7, 255, 254, 255, 12, 0, 250},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    write_small_tiff(dir / "O44093A1.TIF", cells, c.colours, c.nodata, c.unique_white);
    std::ostringstream notes;
    const Raster r = read_tiff("O44093A1.TIF", notes);
    // The offsite value is 255 in each case, whatever nodata value the file declares.
    EXPECT_EQ(r.offsite, 255);
    EXPECT_EQ(r.cells.to_vector(), c.expected);
    EXPECT_EQ(notes.str().find("2 cells of value 255 count as offsite") != std::string::npos,
              c.noted)
        << notes.str();
  }
}

// Large images are read in parts on several threads, whole strips straight
// into the cells; the cells and the count of data white must be those of one
// plain read through GDAL, whatever the strip height or tiling.
TEST(ImportTiff, LargeImagesReadInPartsMatchAPlainRead) {
  constexpr int kWide = 2101;
  // 4503 rows leave a remainder for the smaller strips: 2 rows after 643 strips of 7, 23 after 70
  // strips of 64, and 503 after 4 strips of 1000. The tiles are cut short at the right edge too,
  // 53 columns wide.
  constexpr int kHigh = 4503;  // several parts, and a short last strip
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::optional<double> nodata;
    bool unique_white = false;  // a palette where white has no twin: white is counted
  } cases[] = {
      {"one-row deflate strips", {"COMPRESS=DEFLATE", "BLOCKYSIZE=1"}, std::nullopt},
      {"one-row strips, white counted", {"COMPRESS=DEFLATE", "BLOCKYSIZE=1"}, std::nullopt, true},
      {"strips of 7 rows, nodata 0", {"COMPRESS=LZW", "BLOCKYSIZE=7"}, 0.0},
      {"uncompressed strips of 64 rows", {"BLOCKYSIZE=64"}, std::nullopt},
      // Strips taller than a band's buffer, the last one short.
      {"strips of 1000 rows", {"COMPRESS=LZW", "BLOCKYSIZE=1000"}, std::nullopt},
      {"one strip", {"BLOCKYSIZE=4503"}, std::nullopt},
      {"tiles", {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=128"}, 255.0},
  };
  std::vector<uint8_t> cells(static_cast<size_t>(kWide) * kHigh);
  // A fixed seed gives the same cells on each run, so a failure can be repeated.
  uint32_t state = 12345;
  for (uint8_t& v : cells) {
    state = state * 1664525u + 1013904223u;
    // The top byte is below 8 for about one cell in 32, and those become 255; the rest fall in 0
    // to 39. Both nodata values used above, 0 and 255, therefore occur in the data.
    v = (state >> 24) < 8 ? 255 : static_cast<uint8_t>((state >> 16) % 40);
  }
  GDALAllRegister();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::string path = dir / "O44093A1.TIF";
    std::vector<const char*> options;
    // The pointers refer to the strings in `cases`, which outlive the call to GDALCreate. GDAL
    // finds the end of the list by the null that follows.
    for (const std::string& o : c.options) options.push_back(o.c_str());
    options.push_back(nullptr);
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kWide, kHigh, 1,
                                 GDT_Byte, const_cast<char**>(options.data()));
    ASSERT_NE(ds, nullptr);
    // No coordinate system is written, so the sheet depends on its name O44093A1 for a zone;
    // without a block longitude there it would be refused.
    double gt[6] = {600000.0, 2.4384, 0, 4900000.0, 0, -2.4384};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (c.nodata) GDALSetRasterNoDataValue(band, *c.nodata);
    // Must repeat the colour table written to the file, since offsite_map works from it below. It
    // stays empty for a sheet without a palette.
    std::vector<PaletteEntry> palette;
    if (c.unique_white) {
      GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
      for (int i = 0; i < 256; ++i) {
        GDALColorEntry e{static_cast<short>(i), static_cast<short>(i), static_cast<short>(i), 255};
        GDALSetColorEntry(table, i, &e);
        palette.push_back(PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                       static_cast<uint8_t>(i)});
      }
      GDALSetRasterColorTable(band, table);
      GDALDestroyColorTable(table);
    }
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, kWide, kHigh, cells.data(), kWide, kHigh, GDT_Byte,
                           0, 0),
              CE_None);
    GDALClose(ds);

    // The reference is read back from the closed file in a single call, so it passes through the
    // same compression and tiling as the import's own read.
    std::vector<uint8_t> expected(cells.size());
    ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, kWide, kHigh, expected.data(),
                           kWide, kHigh, GDT_Byte, 0, 0),
              CE_None);
    GDALClose(ds);
    std::optional<uint8_t> nodata;
    if (c.nodata) nodata = static_cast<uint8_t>(*c.nodata);
    // The expected cells go through offsite_map itself, so this test is about reading in parts;
    // the mapping is checked against literal values in the nodata test above.
    const CellMap map = offsite_map(nodata, palette, 255);
    // Counted on the file's own values, before the map is applied, because the map may turn 255
    // into something else.
    const auto white = std::count(expected.begin(), expected.end(), 255);
    for (uint8_t& v : expected) v = map.to[v];

    std::ostringstream notes;
    const Raster r = read_tiff("O44093A1.TIF", notes);
    ASSERT_EQ(r.rows, kHigh);
    ASSERT_EQ(r.columns, kWide);
    EXPECT_TRUE(r.cells.to_vector() == expected);
    // Compared in full: one line with the total over all parts when white has no twin, and
    // otherwise no text at all.
    EXPECT_EQ(notes.str(), c.unique_white ? "imp: TIFF O44093A1.TIF: " + std::to_string(white) +
                                                " cells of value 255 count as offsite (no other "
                                                "palette entry has its colour)\n"
                                          : std::string());
  }
}

// A strip GDAL cannot decode fails the import, whichever part it lies in.
TEST(ImportTiff, ADamagedStripInALaterPartFailsTheImport) {
  // 4096 rows in strips of 16 make 256 strips, so strip 250 is among the last few.
  constexpr int kWide = 2048;
  constexpr int kHigh = 4096;
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string path = dir / "O44093A1.TIF";
  GDALAllRegister();
  const char* options[] = {"COMPRESS=DEFLATE", "BLOCKYSIZE=16", nullptr};
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kWide, kHigh, 1,
                               GDT_Byte, const_cast<char**>(options));
  ASSERT_NE(ds, nullptr);
  double gt[6] = {600000.0, 2.4384, 0, 4900000.0, 0, -2.4384};
  GDALSetGeoTransform(ds, gt);
  std::vector<uint8_t> row(kWide);
  for (int i = 0; i < kHigh; ++i) {
    // The product is at most 4095 * 2047, which fits an int; the cast keeps its low eight bits.
    for (int j = 0; j < kWide; ++j) row[static_cast<size_t>(j)] = static_cast<uint8_t>(i * j);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, i, kWide, 1, row.data(), kWide, 1,
                           GDT_Byte, 0, 0),
              CE_None);
  }
  // The compressed strips have to be on disk before one of them can be overwritten.
  GDALClose(ds);
  // Overwrite the middle of the compressed data of a strip near the end.
  ASSERT_NO_FATAL_FAILURE(test::damage_strip(path, 250));
  std::ostringstream notes;
  try {
    (void)read_tiff("O44093A1.TIF", notes);
    FAIL() << "a damaged strip was read";
  } catch (const CommandError& e) {
    // rfind with position 0 matches at the start alone, so the text after this prefix is free to
    // vary.
    EXPECT_EQ(std::string(e.what()).rfind("TIFF O44093A1.TIF cannot be read", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace vorn::host
