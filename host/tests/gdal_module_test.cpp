// vorn.exe loads GDAL only through its module vorn-gdal.so, on the first
// command that needs it; a plain shapefile it reads through vorn-shape.so
// alone.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/io/dgt_file.hpp"
#include "host/io/import_vector.hpp"
#include "host/io/polygon_dgt.hpp"
#include "host/store/raster.hpp"
#include "host/store/vorn_file.hpp"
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

  void add_module(const std::string& name) {
    std::filesystem::copy_file(vorn::test::built_program("vorn7/" + name), dir_ / ("host/" + name));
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

// The engine opens its modules lazily; each binds its own symbols at load, so
// that a symbol missing from the libraries it was built against fails the
// load with a message instead of a later command with a crash.
bool binds_at_load(const std::string& file) {
  const std::string elf = vorn::test::read_file(file);
  if (elf.size() < sizeof(Elf64_Ehdr)) return false;
  Elf64_Ehdr header;
  std::memcpy(&header, elf.data(), sizeof header);
  for (int k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr segment;
    const size_t at = header.e_phoff + static_cast<size_t>(k) * header.e_phentsize;
    if (at + sizeof segment > elf.size()) return false;
    std::memcpy(&segment, elf.data() + at, sizeof segment);
    if (segment.p_type != PT_DYNAMIC) continue;
    for (size_t d = segment.p_offset; d + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
         d += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, elf.data() + d, sizeof entry);
      if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW)) return true;
      if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW)) return true;
    }
  }
  return false;
}

TEST(GdalModule, ModulesBindTheirSymbolsAtLoad) {
  for (const char* module : {"vorn-gdal.so", "vorn-proj.so", "vorn-shape.so"}) {
    SCOPED_TRACE(module);
    EXPECT_TRUE(binds_at_load(vorn::test::built_program(std::string("vorn7/") + module)));
  }
}

TEST_F(EngineWithoutModule, RunsScriptsThatNeedNoGdal) {
  auto r = run({"Command: q"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(EngineWithoutModule, CommandsThatNeedAModuleFailAndTheScriptGoesOn) {
  struct Case {
    std::vector<std::string> command;
    const char* module;  // the message's
  };
  const std::vector<Case> cases = {
      {{"Command: proj", "Old file: A", "UTM zone of old file: 15", "New file: B",
        "Description:", "UTM zone of new file: 14"},
       "PROJ module vorn-proj.so"},
      {{"Command: imp", "VORN7 file type: 1", "Import file type: 12", "TIFF file: A.TIF"},
       "GDAL module vorn-gdal.so"},
      {{"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: A.SHP",
        "DGT file: A.DGT"},
       "GDAL module vorn-gdal.so"},
      {{"Command: imp", "VORN7 file type: 2", "Import file type: 3", "DXF file: A.DXF",
        "DGT file: A.DGT"},
       "GDAL module vorn-gdal.so"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.command;
    // The run goes on after the failure: this unknown command is reported too.
    lines.insert(lines.end(), {"Command: nosuch", "Command: q"});
    auto r = run(lines);
    SCOPED_TRACE(c.command[0] + " " + c.command[2]);
    EXPECT_EQ(r.exit_code, 1);
    std::string module = c.module;
    module.insert(module.rfind(' ') + 1, dir_.path() + "/host/");
    EXPECT_NE(r.err.find("cannot load the " + module), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("unknown command nosuch"), std::string::npos) << r.err;
  }
}

// The modules load while the commands before the first that needs one run; a
// load that fails still fails that command, at its line, after the commands
// before it have reported.
TEST_F(EngineWithoutModule, TheFirstCommandThatNeedsAModuleFailsAtItsLine) {
  auto r = run({"Command: nosuch", "Command: erase", "File: A", "Command: proj", "Old file: A",
                "UTM zone of old file: 15", "New file: B",
                "Description:", "UTM zone of new file: 14", "Command: imp", "VORN7 file type: 1",
                "Import file type: 12", "TIFF file: A.TIF", "Command: q"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string proj = dir_.path() + "/host/vorn-proj.so";
  const std::string gdal = dir_.path() + "/host/vorn-gdal.so";
  EXPECT_EQ(r.err,
            "nosuch: unknown command nosuch (script line 1)\n"
            "erase: raster A.vrn not found (script line 3)\n"
            "proj: cannot load the PROJ module " +
                proj + ": " + proj +
                ": cannot open shared object file: No such file or directory"
                " (script line 4)\n"
                "imp: cannot load the GDAL module " +
                gdal + ": " + gdal +
                ": cannot open shared object file: No such file or directory"
                " (script line 12)\n");
}

// A boundary import of a plain shapefile needs no GDAL: with only the
// shapefile module beside it, the engine writes GDAL's polygon file byte for
// byte and makes the raster; a shapefile with a hole still needs GDAL.
TEST_F(EngineWithoutModule, PlainShapefilesNeedOnlyTheShapefileModule) {
  add_module("vorn-shape.so");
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

// The quarter quads' changes of zone need PROJ alone: with only the PROJ
// module beside it, the engine moves a raster from zone 14 into zone 15.
TEST_F(EngineWithoutModule, AChangeOfZoneNeedsOnlyThePROJModule) {
  add_module("vorn-proj.so");
  vorn::host::Raster r = vorn::host::make_raster(40, 30, 720015, 4870015, 30, 30);
  r.zone = 14;
  for (size_t k = 0; k < r.cells.size(); ++k) r.cells[k] = static_cast<uint8_t>(k % 200);
  {
    vorn::test::ScopedCwd cwd(dir_.path());
    vorn::host::write_vorn("T.VRN", r);
  }
  auto result = run({"Command: proj", "Old file: t", "UTM zone of old file: 14", "New file: z",
                     "Description:", "UTM zone of new file: 15", "Command: q"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(vorn::test::file_exists(dir_ / "z.vrn"));
}

}  // namespace
