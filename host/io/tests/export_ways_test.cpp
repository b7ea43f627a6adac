// The exports whose cells are copied into the file GDAL laid out against the
// same exports with every cell handed to GDAL: the same bytes in every file,
// and the copy really made (not the fall-back to GDAL).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/io/color_table.hpp"
#include "host/io/dgt_file.hpp"
#include "host/io/export_dataset.hpp"
#include "host/io/exports.hpp"
#include "host/script/stop_request.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/dgt_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using Cells = std::function<uint8_t(int32_t row, int32_t column)>;

// Exports the same raster twice, once with the cells copied into the file GDAL laid out and once
// with them handed to GDAL, and requires equal bytes. The cases in way_cases vary the shape, the
// offsite value and the place of offsite strips; make turns a case into a raster, with this
// function supplying scattered cell values. The export functions return whether the copy was made,
// which the tests check because a fall-back would produce equal files as well. Other tests cover
// old files in the way, a stop request, and a whole script run both ways, where a running count of
// copied exports takes the place of the return value.
uint8_t varied(int32_t i, int32_t j) {
  return static_cast<uint8_t>(
      ((static_cast<uint32_t>(i) * 7919u + static_cast<uint32_t>(j)) * 2654435761u) >> 24);
}

struct WayCase {
  // Shown in failure messages, and also compared by text in the GeoTIFF test to pick out the case
  // whose cells are mapped, so renaming that case means changing both places.
  const char* what;
  int32_t rows, columns;
  uint8_t offsite;
  Cells cells;  // the offsite value wherever it gives it
};

// GDAL makes strips of about 8 kB: several rows when narrow, one when wide.
// Strips of nothing but nodata GDAL writes after the others.
std::vector<WayCase> way_cases() {
  auto only_rows = [](int32_t from, int32_t to, uint8_t offsite) -> Cells {
    // The rows from `from` up to but not including `to` are offsite. The values are captured by
    // copy because the returned function outlives this call.
    return [=](int32_t i, int32_t j) { return i >= from && i < to ? offsite : varied(i, j); };
  };
  // Order matters: one test takes the first case and another the last. With 1000 columns a strip
  // holds 8 rows, so offsite rows 100 to 199 fill strips 13 to 24 (rows 104 to 199) and leave
  // strip 12 mixed. With 1024 columns and 17 rows the strips are rows 0-7, 8-15 and 16 alone. The
  // last case has 1,101,100 cells, while the next largest has 639,071.
  return {
      {"varied cells", 300, 1000, 255, varied},
      {"one row", 1, 5000, 255, varied},
      {"one column", 5000, 1, 255, varied},
      {"a few cells", 3, 5, 255, varied},
      {"rows of an odd width in strips of one row", 71, 9001, 255, varied},
      {"exactly one strip", 8, 1024, 255, varied},
      {"whole strips and one row more", 17, 1024, 255, varied},
      {"one strip and a short one", 15, 1024, 255, varied},
      {"just under the one-row strip width", 40, 8191, 255, varied},
      {"at the one-row strip width", 40, 8192, 255, varied},
      {"just over the one-row strip width", 40, 8193, 255, varied},
      {"offsite strips in the middle", 300, 1000, 255, only_rows(100, 200, 255)},
      {"offsite first and last strips", 17, 1024, 255,
       [](int32_t i, int32_t j) { return i < 8 || i == 16 ? uint8_t{255} : varied(i, j); }},
      {"offsite strips of one row", 60, 9000, 255, only_rows(20, 41, 255)},
      {"all offsite", 50, 300, 255, [](int32_t, int32_t) { return uint8_t{255}; }},
      {"one cell in an offsite strip", 16, 1024, 255,
       [](int32_t i, int32_t j) { return i == 15 && j == 1023 ? uint8_t{3} : uint8_t{255}; }},
      {"offsite 0, its strips among others", 300, 1000, 0, only_rows(50, 120, 0)},
      {"offsite 0, cells of 1", 40, 1000, 0,
       [](int32_t i, int32_t j) { return static_cast<uint8_t>((i + j) % 3 == 0 ? 1 : 0); }},
      {"offsite 7", 300, 1000, 7, only_rows(0, 64, 7)},
      {"kept in a scratch file", 1100, 1001, 255, only_rows(500, 600, 255)},
  };
}

// The three channels follow different rules, so a swapped channel changes the file. The third
// wraps at 256: entry 100 is 100, 155, 44.
ColorTable palette() {
  ColorTable c{};
  for (size_t v = 0; v < c.size(); ++v)
    c[v] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * 3)};
  return c;
}

// A table with equal channels in each entry, so the TIFF cases are run with a plain ramp as well
// as with colours.
ColorTable grey() {
  ColorTable c{};
  for (size_t v = 0; v < c.size(); ++v)
    c[v] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
  return c;
}

Raster make(const WayCase& c) {
  Raster r = make_raster(c.rows, c.columns, 500001, 5000001, 2, 2);
  // The raster's offsite value must be the one the case's cell function returns, or the strips
  // meant to be offsite would count as ordinary cells.
  r.offsite = c.offsite;
  for (int32_t i = 0; i < c.rows; ++i)
    for (int32_t j = 0; j < c.columns; ++j) r.at(i, j) = c.cells(i, j);
  return r;
}

class ExportWays : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.path() + "/" + name; }
  // Compares whole contents and names the two files on failure without printing their bytes.
  void expect_same(const std::string& a, const std::string& b) const {
    EXPECT_TRUE(vorn::test::read_file(file(a)) == vorn::test::read_file(file(b))) << a << " " << b;
  }
  vorn::test::TempDir dir_;
};

TEST_F(ExportWays, GeoTiffCopiedInIsGdalsOwnFile) {
  vorn::test::ScopedCwd cwd(dir_.path());
  for (const WayCase& c : way_cases()) {
    for (const ColorTable& colors : {palette(), grey()}) {
      SCOPED_TRACE(c.what);
      const Raster r = make(c);
      // Ties the case to the way the cells are really stored: if the size at which they move to a
      // scratch file changed, this fails and the case needs another size.
      EXPECT_EQ(r.cells.mapped(), std::string(c.what) == "kept in a scratch file");
      // The return value is what proves the copy. Had the export fallen back to GDAL, the byte
      // comparison below would pass all the same.
      EXPECT_TRUE(export_geotiff(r, colors, "COPIED.TIF", CellWrites::copied));
      EXPECT_FALSE(export_geotiff(r, colors, "GDAL.TIF", CellWrites::through_gdal));
      expect_same("COPIED.TIF", "GDAL.TIF");
      expect_same("COPIED.TFW", "GDAL.TFW");
      // An exact listing, so a temporary or an unexpected side file fails the test. It relies on
      // the removal below, which clears the directory for the next round.
      EXPECT_EQ(vorn::test::list_dir(dir_.path()),
                (std::vector<std::string>{"COPIED.TFW", "COPIED.TIF", "GDAL.TFW", "GDAL.TIF"}));
      for (const char* name : {"COPIED.TIF", "COPIED.TFW", "GDAL.TIF", "GDAL.TFW"})
        std::remove(file(name).c_str());
    }
  }
}

TEST_F(ExportWays, ErdasCopiedInIsGdalsOwnFile) {
  vorn::test::ScopedCwd cwd(dir_.path());
  for (const WayCase& c : way_cases()) {
    SCOPED_TRACE(c.what);
    const Raster r = make(c);
    EXPECT_TRUE(export_erdas(r, palette(), "COPIED.GIS", CellWrites::copied));
    EXPECT_FALSE(export_erdas(r, palette(), "GDAL.GIS", CellWrites::through_gdal));
    expect_same("COPIED.GIS", "GDAL.GIS");
    expect_same("COPIED.TRL", "GDAL.TRL");
    // The .aux.xml side file must match too, not just the cells and the trailer.
    expect_same("COPIED.GIS.aux.xml", "GDAL.GIS.aux.xml");
    // std::remove returns 0 only for a file that was there, so this also proves that the six files
    // were written; the empty listing afterwards shows that there was nothing else.
    for (const char* name : {"COPIED.GIS", "COPIED.TRL", "COPIED.GIS.aux.xml", "GDAL.GIS",
                             "GDAL.TRL", "GDAL.GIS.aux.xml"})
      EXPECT_EQ(std::remove(file(name).c_str()), 0) << name;
    EXPECT_TRUE(vorn::test::list_dir(dir_.path()).empty());
  }
}

// An export over an older file of that name, and over the temporary a killed
// run left: the old bytes are gone, the new ones are GDAL's.
TEST_F(ExportWays, AnExistingFileIsReplacedWhole) {
  vorn::test::ScopedCwd cwd(dir_.path());
  const Raster r = make(way_cases()[0]);
  EXPECT_FALSE(export_geotiff(r, palette(), "GDAL.TIF", CellWrites::through_gdal));
  // 3,145,728 bytes, far longer than a TIFF of 300,000 cells, so a tail left over from the old
  // file would show in the comparison.
  const std::string old(3u << 20, 'x');
  for (const char* name : {"COPIED.TIF", "COPIED.TIF.$$$"}) {
    SCOPED_TRACE(name);
    // In the first round both writes go to the same file. In the second, old bytes lie under the
    // final name and under the temporary's name at once.
    vorn::test::write_file(file("COPIED.TIF"), old);
    vorn::test::write_file(file(name), old);
    EXPECT_TRUE(export_geotiff(r, palette(), "COPIED.TIF", CellWrites::copied));
    expect_same("COPIED.TIF", "GDAL.TIF");
    EXPECT_FALSE(vorn::test::file_exists(file("COPIED.TIF.$$$")));
  }
}

// A stop asked for while the cells are looked through or copied ends the
// export with no file left behind. Before, the temporary stayed.
TEST_F(ExportWays, AStopLeavesNoFile) {
  vorn::test::ScopedCwd cwd(dir_.path());
  const Raster r = make(way_cases().back());
  for (const char* name : {"STOP.TIF", "STOP.GIS"}) {
    SCOPED_TRACE(name);
    // The request is made before the export starts, so the export meets it at its first check and
    // the test does not depend on timing.
    request_stop_for_test(SIGTERM);
    if (std::string(name) == "STOP.TIF") {
      EXPECT_THROW(export_geotiff(r, palette(), name, CellWrites::copied), StopRequested);
    } else {
      EXPECT_THROW(export_erdas(r, palette(), name, CellWrites::copied), StopRequested);
    }
    // The request is not tied to this fixture, so it is taken back here; left standing, it could
    // stop exports in later tests.
    reset_stop_request();
    // Neither the result, nor a temporary, nor a side file may remain.
    EXPECT_TRUE(vorn::test::list_dir(dir_.path()).empty());
  }
}

// A clip whose inputs the script erases waits until the export reads it; the
// engine's export (cells copied in) and the one through GDAL
// (VORN_ENGINE_EXPORT_THROUGH_GDAL) make the same files of it, TIFF and
// Erdas, the first with both exports copied in, the second with neither.
TEST_F(ExportWays, AWaitingClipExportsAsThroughGdal) {
  register_all_commands();
  Raster base = make_raster(400, 500, 500001, 4870400, 1, 1);
  // The remainder keeps base cells between 0 and 249, so 250 to 255 do not occur before the clip.
  for (int32_t i = 0; i < base.rows; ++i)
    for (int32_t j = 0; j < base.columns; ++j) base.at(i, j) = varied(i, j) % 250;
  DgtFile area;
  area.west = 500020.5;
  area.south = 4870050.2;
  area.east = 500480.7;
  area.north = 4870380.9;
  // A closed triangle, its first point repeated at the end, inside the base raster's extent. The
  // record without points carries label 1, the same number the script gives as its clip value.
  area.records = {test::dgt_line({{500020.5, 4870050.2},
                                  {500480.7, 4870090.4},
                                  {500300.1, 4870380.9},
                                  {500020.5, 4870050.2}}),
                  test::dgt_line({}, 1)};
  // Both inputs of the clip are erased and its result is renamed before anything is exported, so
  // the exports must still get the right cells under the new name. The colour answers are blank
  // here because the path depends on the directory of each run; they are filled in below.
  const std::vector<std::string> script = {"Command: raster",
                                           "Digitizer file: AREA.DGT",
                                           "Cell width: 1",
                                           "Polygon or Line/point file: P",
                                           "VORN file: tmp$rast",
                                           "Description: mask",
                                           "Command: al",
                                           "Base file: BASE.VRN",
                                           "File to align: tmp$rast",
                                           "Command: clip",
                                           "Clip file: tmp$rast",
                                           "Old file: BASE.VRN",
                                           "New file: tmp$clip.VRN",
                                           "Description: clipped",
                                           "Clip value: 1",
                                           "Command: erase",
                                           "File: tmp$rast",
                                           "Command: erase",
                                           "File: BASE.VRN",
                                           "Command: rename",
                                           "Old file: tmp$clip.vrn",
                                           "New file: OUT.VRN",
                                           "Command: exp",
                                           "VORN7 file type: 1",
                                           "Export file type: 6",
                                           "VORN file: OUT.VRN",
                                           "New TIFF file: OUT.TIF",
                                           "Color file: ",
                                           "Command: exp",
                                           "VORN7 file type: 1",
                                           "Export file type: 2",
                                           "VORN file: OUT.VRN",
                                           "New Erdas file: OUT.GIS",
                                           "Color file: ",
                                           "Legend file: ",
                                           "Command: q"};
  std::string table;
  for (int v = 0; v < 256; ++v) {
    const std::string i = std::to_string(v * 1000 / 255);
    table.append(std::to_string(v)).append(" ").append(i).append(" ").append(i).append(" ");
    table.append(i).append("\r\n");
  }
  // One list for each way, filled in the same order of names, so equal positions hold the same
  // kind of file.
  std::vector<std::string> files[2];
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "copied" : "through GDAL");
    // Each way has its own directory and inputs, because the script erases BASE.VRN.
    const std::string dir = dir_ / (way == 0 ? "copied" : "gdal");
    vorn::test::make_dirs(dir);
    vorn::test::write_file(dir + "/grey.clr", table);
    {
      vorn::test::ScopedCwd cwd(dir);
      write_vorn("BASE.VRN", base);
      write_dgt("AREA.DGT", area);
    }
    // Set to "0" for the copied way instead of being left alone, so a value already in the
    // environment cannot switch it.
    vorn::test::ScopedEnv through("VORN_ENGINE_EXPORT_THROUGH_GDAL", way == 0 ? "0" : "1");
    std::vector<std::string> lines = script;
    // rfind with position 0 matches only at the start of a line, so the colour answers get the
    // path and the legend answer stays as it is.
    for (std::string& line : lines)
      if (line.rfind("Color file: ", 0) == 0) line = "Color file: " + dir + "/grey.clr";
    vorn::test::ScopedCwd cwd(dir);
    std::ostringstream out, err;
    // The counter runs on through the whole process and earlier tests add to it, so the difference
    // is what counts.
    const uint64_t copied_before = copied_exports();
    ASSERT_EQ(run_script_text(vorn::test::crlf(lines), dir + "/", out, err), 0) << err.str();
    EXPECT_EQ(copied_exports() - copied_before, way == 0 ? 2u : 0u);
    for (const char* name : {"OUT.TIF", "OUT.TFW", "OUT.GIS", "OUT.TRL", "OUT.GIS.aux.xml"})
      files[way].push_back(vorn::test::read_file(dir + "/" + name));
    // The clip holds cells of both kinds.
    const Raster clip = read_vorn("OUT.VRN");
    // Some cells are offsite and some are not, so the clip did cut the raster. Equal files of a
    // uniform raster would say little about the copy.
    EXPECT_NE(std::count(clip.cells.begin(), clip.cells.end(), clip.offsite), 0);
    EXPECT_NE(std::count(clip.cells.begin(), clip.cells.end(), clip.offsite),
              static_cast<long>(clip.cell_count()));
  }
  // The printed k tells which file differs: 0 is OUT.TIF and 4 is OUT.GIS.aux.xml.
  for (size_t k = 0; k < files[0].size(); ++k) EXPECT_TRUE(files[0][k] == files[1][k]) << k;
}

}  // namespace
}  // namespace vorn::host
