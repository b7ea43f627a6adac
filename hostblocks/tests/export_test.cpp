/*
 * Checks the file names, script blocks and side effects of the Erdas and TIFF exports. The run
 * state's output_name drives them all: its ending is exchanged to name the result, and existing
 * files under the result names are moved out of the way. A test sets the state, opens the script,
 * exports, and then calls script(), which closes the file and returns its bytes.
 */
#include "hostblocks/export.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "common/previous_result.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/file.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::crlf;
using test::ScriptFixture;

// The exchange counts characters and does not look for a dot: MYVRN loses VRN and becomes MYTIF.
TEST(ExportName, ReplacesTheLastThreeCharacters) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  RunState state(morvik::profile, console);
  const std::vector<std::vector<std::string>> cases = {
      {"PARKDRG.VRN", "GIS", "PARKDRG.GIS"},
      {"PARKDRG.VRN", "TIF", "PARKDRG.TIF"},
      {"PARK.VRN", "TRL", "PARK.TRL"},
      {"MYVRN", "TIF", "MYTIF"},
  };
  for (const auto& c : cases) {
    state.output_name = std::string_view(c[0]);
    EXPECT_EQ(export_name(state, c[1]), c[2]);
  }
}

struct ExportCase {
  const ToolProfile& tool;
  bool erdas;
  std::vector<std::string> lines;
};

// Erdas is export type 2 and TIFF type 6, and only the Erdas block ends with a legend line, left
// empty. Kelpan names its color file as plain bw256, while the other tools give a full path built
// from host_dir.
TEST(Export, BlocksPerToolAndType) {
  const std::vector<ExportCase> cases = {
      {kelpan::profile,
       true,
       {"Command: exp", "VORN7 file type: 1", "Export file type: 2", "VORN file: PARK.VRN",
        "New Erdas file: PARK.GIS", "Color file: bw256", "Legend file: "}},
      {morvik::profile,
       true,
       {"Command: exp", "VORN7 file type: 1", "Export file type: 2", "VORN file: PARK.VRN",
        "New Erdas file: PARK.GIS", "Color file: C:\\VORN7\\color\\drg.clr", "Legend file: "}},
      {kelpan::profile,
       false,
       {"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: PARK.VRN",
        "New TIFF file: PARK.TIF", "Color file: bw256"}},
      {morvik::profile,
       false,
       {"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: PARK.VRN",
        "New TIFF file: PARK.TIF", "Color file: C:\\VORN7\\color\\drg.clr"}},
      {tashen::profile,
       false,
       {"Command: exp", "VORN7 file type: 1", "Export file type: 6", "VORN file: PARK.VRN",
        "New TIFF file: PARK.TIF", "Color file: C:\\VORN7\\color\\drg.clr"}},
  };
  for (const ExportCase& c : cases) {
    ScriptFixture f(c.tool);
    f.state.output_name = std::string_view("PARK.VRN");
    f.state.host_dir = std::string_view("C:\\VORN7\\");
    f.open();
    if (c.erdas)
      export_erdas(f.state);
    else
      export_tiff(f.state);
    // Compares the whole script, so a surplus line fails as well; script() closes the file without
    // a closing line.
    EXPECT_EQ(f.script(), crlf(c.lines));
  }
}

struct FreeCase {
  const ToolProfile& tool;
  bool erdas;
  std::vector<std::string> freed;
  std::vector<std::string> kept;
};

// The export frees the names the host writes; the files move aside until the
// run ends, and go when it completes.
TEST(Export, FreesTheResultNamesWhileWriting) {
  // An Erdas export claims the GIS and TRL names, a TIFF export TIF and TFW. The other pair must
  // stay untouched.
  const std::vector<FreeCase> cases = {
      {morvik::profile, true, {"PARK.GIS", "PARK.TRL"}, {"PARK.TIF", "PARK.TFW"}},
      {kelpan::profile, true, {"PARK.GIS", "PARK.TRL"}, {"PARK.TIF", "PARK.TFW"}},
      {tashen::profile, false, {"PARK.TIF", "PARK.TFW"}, {"PARK.GIS", "PARK.TRL"}},
  };
  for (const FreeCase& c : cases) {
    ScriptFixture f(c.tool);
    // The files are made in mixed case but looked up in capitals below, so both freeing and
    // finding must ignore case.
    for (const char* name : {"park.gis", "PARK.TRL", "Park.Tif", "park.tfw"})
      test::write_file(f.dir / name, "x");
    f.state.output_name = std::string_view("PARK.VRN");
    f.open();
    if (c.erdas)
      export_erdas(f.state);
    else
      export_tiff(f.state);
    f.script();
    // These checks come before drop_previous_result, because the names have to be free during the
    // run and not just after it.
    for (const auto& name : c.freed) EXPECT_FALSE(file_readable(name)) << name;
    for (const auto& name : c.kept) EXPECT_TRUE(file_readable(name)) << name;
    drop_previous_result(f.state);
    // A file still set aside at this point would raise the count above three.
    EXPECT_EQ(test::list_dir(f.dir.path()).size(), 2u + 1u);  // the kept ones and the script
  }
}

}  // namespace
}  // namespace vorn
