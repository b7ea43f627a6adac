// Which scripts start loading the GDAL and shapefile modules ahead of their
// commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/gdal_module.hpp"

namespace vorn::host {
namespace {

// Each script is a list of "prompt: answer" lines, and the three predicates must tell from the
// text alone which modules its commands will need. An answer counts only for the command it
// follows, up to the next "Command:" line.
TEST(ScriptNeedsModules, ByItsCommandsAndImportTypes) {
  // Flags left out of a case mean the module must not be asked for, so a case with one flag also
  // checks that the other two predicates stay false.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool gdal;
    bool shape = false;
    bool proj = false;
  };
  // The import type has a meaning only together with the file type: type 3 under file type 1 is a
  // DOQ import and needs no module, while type 3 under file type 2 is a DXF drawing and needs
  // GDAL. Type 9 is settled by the extension of the file named, so .SHP in either case asks for
  // the shape module and .dxf for GDAL. Where the type is unreadable or absent, or type 9 has no
  // name, GDAL is expected. The proj command needs no answers to count, but the word must stand at
  // a "Command:" prompt. Stray blanks, as in "AREA.dxf " or before the 2 in "type:  2", must not
  // change the result.
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"only q", {"Command: q"}, false},
      {"a DOQ import and a rescale",
       {"Command: imp", "VORN7 file type: 1", "Import file type: 3", "Doq File Name: A.NEC",
        "Command: resc", "Old file: t$1.vrn", "Command: q"},
       false},
      {"a point import", {"Command: imp", "VORN7 file type: 2", "Import file type: 5"}, false},
      {"an import type the engine does not read",
       {"Command: imp", "VORN7 file type: 1", "Import file type: 7"},
       false},
      {"a change of zone after other commands",
       {"Command: erase", "File: a", "Command: proj", "Old file: a", "Command: q"},
       false,
       false,
       true},
      {"a change of zone in capitals", {"Command: PROJ", "Old file: a"}, false, false, true},
      {"an export", {"Command: exp", "VORN7 file type: 1", "Export file type: 6"}, true},
      {"a TIFF import", {"Command: imp", "VORN7 file type: 1", "Import file type: 12"}, true},
      {"a shapefile made a raster, its name not answered",
       {"Command: imp", "VORN7 file type: 1", "Import file type: 9"},
       true},
      {"a shapefile made a raster",
       {"Command: imp", "VORN7 file type: 1", "Import file type: 9", "Shape file: AREA.SHP",
        "New VORN file: T$1"},
       false,
       true},
      {"a shapefile made a raster under the longer prompt",
       {"Command: imp", "VORN7 file type: 1", "Import file type: 9",
        "Shape (polygon) file: area.shp"},
       false,
       true},
      {"a DXF drawing made a raster",
       {"Command: imp", "VORN7 file type: 1", "Import file type: 9", "Shape file: AREA.dxf "},
       true},
      {"a shapefile made a DGT file",
       {"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: AREA.SHP"},
       false,
       true},
      {"a shapefile made a DGT file, then a change of zone and an export",
       {"Command: imp", "VORN7 file type: 2", "Import file type: 6", "SHAPE file: AREA.SHP",
        "Command: proj", "Old file: a", "Command: exp"},
       true,
       true,
       true},
      {"a DXF drawing", {"Command: imp", "VORN7 file type:  2", "Import file type: 3"}, true},
      {"an import type that does not read",
       {"Command: imp", "VORN7 file type: 1", "Import file type: x"},
       true},
      {"an import whose type comes with the next command",
       {"Command: imp", "VORN7 file type: 1", "Command: q", "Import file type: 3"},
       true},
      {"a change of zone named only in an answer",
       {"Command: erase", "File: proj", "Command: q"},
       false},
      {"a change of zone whose answers come with the next command",
       {"Command: proj", "Command: q", "Old file: a"},
       false,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The predicates are checked separately because one script may need several modules: the
    // shapefile, proj and exp script expects all three.
    EXPECT_EQ(script_needs_gdal_module(c.lines), c.gdal);
    EXPECT_EQ(script_needs_shape_module(c.lines), c.shape);
    EXPECT_EQ(script_needs_proj_module(c.lines), c.proj);
  }
}

}  // namespace
}  // namespace vorn::host
