// The result checker must see the faults the end-to-end runs look for.
#include "result_check.hpp"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <functional>

#include "sampledata/boundary_files.hpp"
#include "sampledata/landscape.hpp"
#include "sampledata/palette_geotiff.hpp"
#include "testsupport/support.hpp"

namespace vorn::sample::test {
namespace {

// Same cell size as the 1:24,000 sheets: 24000 x 0.0254 / 250 = 2.4384 m.
constexpr double cell = 2.4384;
constexpr double buffer = 20;

// The defaults describe a sound file, so a case spells out only what it breaks. The cases fill the
// members by position; a new member belongs at the end, or the later values of the existing lists
// move to the wrong member.
struct Fault {
  const char* name;
  double shift_east = 0;      // the georeferencing is off by this much, metres
  int label_epsg = 26915;     // the CRS the file claims
  bool collar_patch = false;  // a patch of collar white near the centre
  bool unclipped = false;     // landscape kept outside the buffered outline
  double trim = 0;            // the raster stops this far short of the box's east edge
};

// A clipped sheet mosaic as a tool should make it, with one fault.
std::string make_result(const vorn::test::TempDir& dir, const std::vector<Xy>& outline,
                        const Fault& f, Expect kind = Expect::sheet_colour) {
  double west = 1e12, south = 1e12, east = -1e12, north = -1e12;
  for (const Xy& p : outline) {
    west = std::min(west, p.x), east = std::max(east, p.x);
    south = std::min(south, p.y), north = std::max(north, p.y);
  }
  PixelGrid g;
  g.frame = {Datum::nad83, 15};
  g.pixel = cell;
  // West and north are rounded outward to whole multiples of the cell, so the raster starts on or
  // beyond the buffered box.
  g.west = std::floor((west - buffer) / cell) * cell;
  g.north = std::ceil((north + buffer) / cell) * cell;
  // The trim must exceed the buffer to cut into the outline's own box: 60 m less the 20 m buffer
  // leaves the east edge about 40 m short, or up to one cell less after rounding up.
  g.width = static_cast<int>(std::ceil((east + buffer - f.trim - g.west) / cell));
  // g.north already holds the northern buffer, so only the southern one is added.
  g.height = static_cast<int>(std::ceil((g.north - south + buffer) / cell));
  std::vector<uint8_t> v(static_cast<size_t>(g.width) * g.height);
  GroundPoint c = area_centre();
  for (int row = 0; row < g.height; ++row) {
    for (int col = 0; col < g.width; ++col) {
      // Values are taken at the cell's centre, hence the half cell; rows run southward from
      // g.north.
      Xy p{g.west + (col + 0.5) * cell, g.north - (row + 0.5) * cell};
      bool keep = inside_outline(outline, p) || distance_to_outline(outline, p) <= buffer;
      uint8_t shown = kind == Expect::sheet_colour ? sheet_colour(p.x, p.y) : photo_grey(p.x, p.y);
      // The condition groups as (keep || unclipped) ? shown : 255, and 255 is the value declared
      // as nodata below.
      uint8_t value = keep || f.unclipped ? shown : 255;
      // Replaces a square of 20 m a side, about 8 x 8 cells, whatever the clip decided.
      if (f.collar_patch && std::abs(p.x - c.x) < 10 && std::abs(p.y - c.y) < 10) value = 1;
      v[static_cast<size_t>(row) * g.width + col] = value;
    }
  }
  // The shift comes after the cells are drawn, so the contents stay true to the old position while
  // the file claims another. Done before the loop, the drawing would move along and there would be
  // no fault to see.
  g.west += f.shift_east;
  std::string path =
      dir / (std::string(f.name) + (kind == Expect::sheet_colour ? "-sheet" : "-photo") + ".TIF");
  write_palette_geotiff(path, g, v);
  // Nodata and CRS are set on the finished file, so label_epsg changes only the label and no cell.
  // The close writes both out before the checker opens the path.
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_Update));
  ds->GetRasterBand(1)->SetNoDataValue(255);
  OGRSpatialReference srs;
  srs.importFromEPSG(f.label_epsg);
  ds->SetSpatialRef(&srs);
  GDALClose(ds);
  return path;
}

TEST(SampleResultCheck, SeesEachFaultAndPassesTheSoundResult) {
  std::vector<Xy> outline = area_outline(300);
  vorn::test::TempDir dir;
  struct Case {
    Fault fault;
    std::function<void(const ResultCheck&)> expect;
  };
  const Case cases[] = {
      {{"sound"},
       [](const ResultCheck& r) {
         EXPECT_TRUE(r.covers_box);
         // An exact 1.0 needs every inside cell to match; match_share gives 0 when no inside cell
         // was counted, so an empty comparison fails too.
         EXPECT_EQ(r.match_share(), 1.0) << r.first_mismatch;
         EXPECT_EQ(r.inside_collar, 0u);
         // Keeps the next check from passing merely because both counts are zero.
         EXPECT_GT(r.outside, 100u);
         EXPECT_EQ(r.outside_nodata, r.outside);
         EXPECT_TRUE(r.has_palette);
         EXPECT_TRUE(r.has_nodata);
         // UTM zone 15 is centred on 15 x 6 - 183 = -93 degrees.
         EXPECT_EQ(r.central_meridian, -93.0);
         EXPECT_EQ(r.false_northing, 0.0);
       }},
      {{"shifted", 25.0}, [](const ResultCheck& r) { EXPECT_LT(r.match_share(), 0.99); }},
      {{"nad27", 0, 26715},
       [](const ResultCheck& r) {
         EXPECT_TRUE(r.nad27);
         EXPECT_LT(r.match_share(), 0.99) << "drawn for NAD83, labelled NAD27";
       }},
      {{"collar", 0, 26915, true}, [](const ResultCheck& r) { EXPECT_GT(r.inside_collar, 0u); }},
      {{"unclipped", 0, 26915, false, true},
       [](const ResultCheck& r) { EXPECT_LT(r.outside_nodata, r.outside); }},
      {{"short", 0, 26915, false, false, 60.0},
       [](const ResultCheck& r) { EXPECT_FALSE(r.covers_box); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.name);
    ResultCheck r =
        check_result(make_result(dir, outline, c.fault), outline, buffer, Expect::sheet_colour);
    // An unread file must stop the test here: a default ResultCheck has share 0 and covers_box
    // false, which would satisfy several of the fault cases.
    ASSERT_TRUE(r.error.empty()) << r.error;
    c.expect(r);
  }
}

// Repeats the check on grey photo values with a smaller shift of 12 m, just under five cells.
TEST(SampleResultCheck, SeesAShiftedPhoto) {
  std::vector<Xy> outline = area_outline(300);
  vorn::test::TempDir dir;
  struct Case {
    Fault fault;
    bool sound;
  };
  for (const Case& c :
       {Case{{"sound"}, true}, Case{{"shifted", 12.0}, false}, Case{{"nad27", 0, 26715}, false}}) {
    SCOPED_TRACE(c.fault.name);
    ResultCheck r = check_result(make_result(dir, outline, c.fault, Expect::photo_grey), outline,
                                 buffer, Expect::photo_grey);
    ASSERT_TRUE(r.error.empty()) << r.error;
    if (c.sound) {
      EXPECT_EQ(r.match_share(), 1.0) << r.first_mismatch;
    } else {
      EXPECT_LT(r.match_share(), 0.99);
    }
  }
}

TEST(SampleResultCheck, ReportsAFileWithoutGeoreferencing) {
  vorn::test::TempDir dir;
  std::string path = dir / "plain.tif";
  // The test creates its file through the driver before it calls the checker, so it registers the
  // drivers itself and can run alone.
  GDALAllRegister();
  GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 10, 10,
                                                                             1, GDT_Byte, nullptr);
  GDALClose(ds);
  EXPECT_FALSE(check_result(path, area_outline(300), 0, Expect::photo_grey).error.empty());
  // No such file was written in the fresh directory; a failed open must come back as error text as
  // well.
  EXPECT_FALSE(
      check_result(dir / "missing.tif", area_outline(300), 0, Expect::photo_grey).error.empty());
}

}  // namespace
}  // namespace vorn::sample::test
