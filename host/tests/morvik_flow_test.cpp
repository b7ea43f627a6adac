// The national DRG tool's corrections and exports as its scripts write them:
// the gap fill, the datum and northing head blocks, the odd-column window and
// the Erdas and TIFF exports, whose coordinate systems must follow the edits.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <memory>
#include <sstream>

#include "common/format.hpp"
#include "host/engine.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// Runs scripts of engine commands on a small raster in a temporary directory and checks the cells,
// header and exported files they leave. The fixture writes the raster and a colour table, keeps
// the unedited header in header_, and turns shifted copies of its corners into the answers of a
// head command. The tests join such blocks with an export into one script, run it, and read the
// results back, the exported files through GDAL. header_ has to be set by SetUp before a head
// block is built from it.
class MorvikCorrections : public ::testing::Test {
 protected:
  void SetUp() override {
    register_all_commands();
    vorn::test::make_dirs(dir_ / "host/color");
    std::vector<std::string> table;
    // Each value from 0 to 255 gets the same colour, its parts given out of 1000, so the colour
    // check below can pick any entry.
    for (int v = 0; v < 256; ++v) table.push_back(int_field(v, 4) + "    0  589  640");
    vorn::test::write_file(dir_ / "host/color/drg.clr", vorn::test::crlf(table));
    // A NAD27 mosaic with one-cell gaps, 5 columns.
    Raster r = test::grid({"12X45", "1XXX5", "12345"}, 489979.2192, 4885546.4808, 2.4384);
    r.datum = Datum::nad27;
    r.first_row = 4;
    write_vorn(dir_ / "PARK.VRN", r);
    header_ = r;
  }
  int run(const std::vector<std::string>& lines) {
    // The scripts name their files relative to the temporary directory, while the engine is given
    // host/ below it, which holds color/drg.clr.
    vorn::test::ScopedCwd cwd(dir_.path());
    return run_script_text(vorn::test::crlf(lines), dir_.path() + "/host/", out_, err_);
  }
  // The head block the tool writes, from values with one decimal.
  std::vector<std::string> head_block(double y1, double y2, double x1, double x2) {
    // The northings come before the eastings, in the order of the prompts. The last three prompts
    // are left without an answer.
    return {"Command: head",
            "File: PARK.VRN",
            "First row = 1 : 1",
            "First column = 1 : 1",
            "Alternate first row =      : " + fixed(y1, 9, 1),
            "Alternate last row =       : " + fixed(y2, 9, 1),
            "Alternate first column =   : " + fixed(x1, 8, 1),
            "Alternate last column =    : " + fixed(x2, 8, 1),
            "Cell area:",
            "Description:",
            "Offsite:"};
  }
  std::string epsg_of(const std::string& file) {
    GDALAllRegister();
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen((dir_ / file).c_str(), GA_ReadOnly));
    EXPECT_NE(ds, nullptr) << file;
    // EXPECT_NE has already failed the test here. The early return only keeps the null dataset
    // from being used, as ASSERT_NE cannot stand in a function that returns a value.
    if (ds == nullptr) return "";
    const OGRSpatialReference* srs = ds->GetSpatialRef();
    const char* code = srs != nullptr ? srs->GetAuthorityCode(nullptr) : nullptr;
    // The code's text belongs to the dataset's CRS, so it is copied before GDALClose frees it. An
    // empty result means a CRS without a code or no CRS at all.
    std::string out = code != nullptr ? code : "";
    GDALClose(ds);
    return out;
  }

  vorn::test::TempDir dir_;
  Raster header_;
  std::ostringstream out_, err_;
};

TEST_F(MorvikCorrections, FillDatumShiftOddColumnAndErdasExport) {
  std::vector<std::string> s = {"Command: FILL",
                                "Old file: PARK.VRN",
                                "New file: tmp$fill",
                                "Description:",
                                "Fill option: 1",
                                "Maximum gap to fill: 5",
                                "Command: HEAD tmp$fill,1,1,,,,,,,,",
                                "Command: erase",
                                "File: PARK.VRN",
                                "Command: rename",
                                "Old file: tmp$fill.vrn",
                                "New file: PARK.VRN"};
  // Moves the raster 212 north and 15 west. The script names no datum, so this shift is all that
  // can turn NAD27 into the NAD83 expected below.
  auto datum = head_block(header_.top_y + 212, header_.bottom_y + 212, header_.left_x - 15,
                          header_.right_x - 15);
  s.insert(s.end(), datum.begin(), datum.end());
  std::vector<std::string> rest = {"Command: wind",
                                   "Window VORN or DGT file: E",
                                   "Old file: PARK.VRN",
                                   "Use Row/column or X/Y coordinates: R",
                                   "First row: 1",
                                   "Last row: 3",
                                   "First column: 1",
                                   "Last column: 4",
                                   "New file: tmp$$win",
                                   "Description:",
                                   "Command: erase",
                                   "File: PARK.VRN",
                                   "Command: rename",
                                   "Old file: tmp$$win.vrn",
                                   "New file: PARK.VRN",
                                   "Command: exp",
                                   "VORN7 file type: 1",
                                   "Export file type: 2",
                                   "VORN file: PARK.VRN",
                                   "New Erdas file: PARK.GIS",
                                   "Color file: " + dir_.path() + "/host/color\\drg.clr",
                                   "Legend file: ",
                                   "Command: q"};
  s.insert(s.end(), rest.begin(), rest.end());
  ASSERT_EQ(run(s), 0) << err_.str();
  Raster r = read_vorn(dir_ / "PARK.VRN");
  // A gap cell takes the value of the nearer end, and the left one where both are as near: 1XXX5
  // fills to 11155 and 12X45 to 12245. The window then drops the fifth column, which leaves 1115
  // and 1224.
  EXPECT_EQ(test::cells_of(r), (std::vector<std::string>{"1224", "1115", "1234"}));
  EXPECT_EQ(r.first_row, 1);
  EXPECT_EQ(r.datum, Datum::nad83);
  // The head block has one decimal, so a corner can be off by up to 0.05: 4885758.4808 is written
  // as 4885758.5. A cell size worked out again from such corners would miss 2.4384.
  EXPECT_NEAR(r.top_y, header_.top_y + 212, 0.05);
  EXPECT_NEAR(r.cell_width, 2.4384, 1e-9);  // a move keeps the cell size
  GDALAllRegister();
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen((dir_ / "PARK.GIS").c_str(), GA_ReadOnly));
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->GetRasterXSize(), 4);
  ASSERT_NE(ds->GetRasterBand(1)->GetColorTable(), nullptr);
  // c2 is the green part: 589 of 1000 becomes 589 * 255 / 1000 = 150.195, stored as 150.
  EXPECT_EQ(ds->GetRasterBand(1)->GetColorTable()->GetColorEntry(2)->c2, 150);  // 589
  GDALClose(ds);
}

TEST_F(MorvikCorrections, ExportCrsFollowsTheHeadEdits) {
  struct Case {
    const char* what;
    bool datum83;
    bool shorten;
    const char* epsg;  // empty: a CRS without code
  };
  // 26715 is NAD27 and 26915 NAD83, both UTM zone 15 north. A northing shortened by a constant
  // fits neither, so no code may be claimed for it.
  const Case cases[] = {{"as imported", false, false, "26715"},
                        {"datum 83", true, false, "26915"},
                        {"shortened", false, true, ""}};
  for (const auto& c : cases) {
    // The previous case may have edited PARK.VRN, so the raster and header_ are made afresh before
    // the blocks are built from them.
    SetUp();
    std::vector<std::string> s;
    if (c.datum83) {
      auto b = head_block(header_.top_y + 212, header_.bottom_y + 212, header_.left_x - 15,
                          header_.right_x - 15);
      s.insert(s.end(), b.begin(), b.end());
    }
    if (c.shorten) {
      // Takes 4700000 off both northings and leaves the eastings alone: 4885546.4808 becomes
      // 185546.5 in the script.
      auto b = head_block(header_.top_y - 4700000, header_.bottom_y - 4700000, header_.left_x,
                          header_.right_x);
      s.insert(s.end(), b.begin(), b.end());
    }
    std::vector<std::string> exp = {
        "Command: exp",        "VORN7 file type: 1",      "Export file type: 6",
        "VORN file: PARK.VRN", "New TIFF file: PARK.TIF", "Color file: drg.clr",
        "Command: q"};
    s.insert(s.end(), exp.begin(), exp.end());
    ASSERT_EQ(run(s), 0) << c.what << ": " << err_.str();
    EXPECT_EQ(epsg_of("PARK.TIF"), c.epsg) << c.what;
  }
}

}  // namespace
}  // namespace vorn::host
