// vorn.exe loads GDAL only through its module vorn-gdal.so, on the first
// command that needs it; a plain shapefile it reads through vorn-shape.so
// alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/io/dgt_file.hpp"
#include "host/io/import_vector.hpp"
#include "host/io/polygon_dgt.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace {

// The engine copied alone into a directory of its own, without its module.
class EngineWithoutModule : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn::test::make_dirs(dir_ / "host");
    std::filesystem::copy_file(vorn::test::built_program("vorn7/vorn.exe"), engine());
    ::chmod(engine().c_str(), 0755);
  }

  void add_shape_module() {
    std::filesystem::copy_file(vorn::test::built_program("vorn7/vorn-shape.so"),
                               dir_ / "host/vorn-shape.so");
  }

  std::string engine() const { return dir_ / "host/vorn.exe"; }

  vorn::test::ProcessResult run(const std::vector<std::string>& lines) {
    vorn::test::write_file(dir_ / "RUN.VRC", vorn::test::crlf(lines));
    return vorn::test::run_process({engine(), "RUN.VRC"}, dir_.path());
  }

  vorn::test::TempDir dir_;
};

TEST(GdalModule, EngineLinksNoGdalLibrary) {
  // The names of the libraries a program needs stand in its dynamic strings.
  const std::string program = vorn::test::read_file(vorn::test::built_program("vorn7/vorn.exe"));
  EXPECT_EQ(program.find("libgdal"), std::string::npos);
  EXPECT_EQ(program.find("libproj"), std::string::npos);
}

TEST_F(EngineWithoutModule, RunsScriptsThatNeedNoGdal) {
  auto r = run({"Command: q"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(EngineWithoutModule, CommandsThatNeedGdalFailAndTheScriptGoesOn) {
  struct Case {
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {{"Command: proj", "Old file: A", "UTM zone of old file: 15", "New file: B",
        "Description:", "UTM zone of new file: 14"}},
      {{"Command: imp", "VORN7 file type: 1", "Import file type: 12", "TIFF file: A.TIF"}},
      {{"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: A.SHP",
        "DGT file: A.DGT"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.command;
    // The run goes on after the failure: this unknown command is reported too.
    lines.insert(lines.end(), {"Command: nosuch", "Command: q"});
    auto r = run(lines);
    SCOPED_TRACE(c.command[0] + " " + c.command[2]);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot load the GDAL module " + dir_.path() + "/host/vorn-gdal.so"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("unknown command nosuch"), std::string::npos) << r.err;
  }
}

// The module loads while the commands before the first that needs it run; a
// load that fails still fails that command, at its line, after the commands
// before it have reported.
TEST_F(EngineWithoutModule, TheFirstCommandThatNeedsGdalFailsAtItsLine) {
  auto r = run({"Command: nosuch", "Command: erase", "File: A", "Command: proj", "Old file: A",
                "UTM zone of old file: 15", "New file: B",
                "Description:", "UTM zone of new file: 14", "Command: q"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string module = dir_.path() + "/host/vorn-gdal.so";
  EXPECT_EQ(r.err,
            "nosuch: unknown command nosuch (script line 1)\n"
            "erase: raster A.vrn not found (script line 3)\n"
            "proj: cannot load the GDAL module " +
                module + ": " + module +
                ": cannot open shared object file: No such file or directory"
                " (script line 4)\n");
}

// A boundary import of a plain shapefile needs no GDAL: with only the
// shapefile module beside it, the engine writes GDAL's polygon file byte for
// byte and makes the raster; a shapefile with a hole still needs GDAL.
TEST_F(EngineWithoutModule, PlainShapefilesNeedOnlyTheShapefileModule) {
  add_shape_module();
  const std::string shp = dir_ / "AREA.SHP";
  vorn::test::write_file(dir_ / "AREA.PRJ",
                         "PROJCS[\"NAD_1983_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1983\","
                         "DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,"
                         "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                         "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                         "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\","
                         "0.0],PARAMETER[\"Central_Meridian\",-93.0],PARAMETER[\"Scale_Factor\","
                         "0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]");
  vorn::host::test::write_vector(shp, "ESRI Shapefile",
                                 {vorn::host::test::kSecondPolygon,
                                  "POLYGON ((500000 4870000,500000 4870100,500100 4870100,"
                                  "500250 4870050,500000 4870000))"},
                                 wkbPolygon);
  auto r = run({"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: AREA.SHP",
                "DGT file: AREA.DGT", "Command: imp", "VORN7 file type: 1", "Import file type: 9",
                "Shape file: AREA.SHP", "New VORN file: T$AREA", "Description: area",
                "Vorn file cell size: 2", "Command: q"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(vorn::test::file_exists(dir_ / "t$area.vrn") ||
              vorn::test::file_exists(dir_ / "T$AREA.vrn"));
  {
    vorn::test::ScopedCwd cwd(dir_.path());
    std::ostringstream notes;
    const auto gdal = vorn::host::read_vector_polygons("AREA.SHP", "shapefile",
                                                       vorn::host::ClosedLines::ignored, notes);
    vorn::host::write_dgt("GDAL.DGT", vorn::host::polygon_file(gdal.rings, 1, notes));
  }
  EXPECT_EQ(vorn::test::read_file(dir_ / "AREA.DGT"), vorn::test::read_file(dir_ / "GDAL.DGT"));

  vorn::host::test::write_vector(dir_ / "HOLE.SHP", "ESRI Shapefile",
                                 {vorn::host::test::kPolygonWithHole}, wkbPolygon);
  r = run({"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: HOLE.SHP",
           "DGT file: HOLE.DGT", "Command: q"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot load the GDAL module"), std::string::npos) << r.err;
}

}  // namespace
