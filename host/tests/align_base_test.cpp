// al takes only the base's lattice: a base whose cells wait (a rescale, a
// change of zone) keeps them waiting, and the result is the same as with the
// base made.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>

#include "host/engine.hpp"
#include "host/script/command.hpp"
#include "host/store/overlay_workspace.hpp"
#include "host/store/workspace.hpp"
#include "host/tests/fixtures.hpp"
#include "host/tests/import_fakes.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

void align(Workspace& ws, const std::string& base, const std::string& name) {
  test::ScriptedDialogue dialogue({{"Base file:", base}, {"File to align:", name}});
  std::ostringstream log;
  CommandContext ctx{dialogue, ws, "", "", log};
  (*find_command("al"))(ctx);
}

TEST(AlignBase, AWaitingBaseKeepsItsCellsWaiting) {
  register_all_commands();
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  // The base's lattice is offset by half a cell from the raster aligned.
  const Raster base = test::grid({"1234", "5678", "9012"}, 100.0, 203.0);
  const struct {
    const char* what;
    Raster source;
  } cases[] = {
      {"moved onto the lattice", test::grid({"12", "3X"}, 101.5, 202.5)},
      {"already on it", test::grid({"12", "34"}, 101.0, 202.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskWorkspace made_disk;
    made_disk.put("base", base);
    made_disk.put("t", c.source);
    align(made_disk, "base", "t");

    DiskWorkspace disk;
    std::mutex lock;
    OverlayWorkspace ws(disk, lock);
    int wholes = 0;
    DeferredRaster waiting;
    waiting.header = base;
    waiting.header.cells = CellStore();
    waiting.whole = [&] {
      ++wholes;
      Raster made = base;
      return made;
    };
    waiting.window = [&](CellRange, CellRange) -> Raster {
      ADD_FAILURE() << "a window of the base was made";
      Raster made = base;
      return made;
    };
    ws.put_deferred("base", std::move(waiting));
    ws.put("t", c.source);
    align(ws, "base", "t");
    EXPECT_EQ(wholes, 0);
    EXPECT_NE(ws.deferred("base"), nullptr);
    const Raster& aligned = ws.get("t");
    const Raster& expected = made_disk.get("t");
    EXPECT_EQ(test::cells_of(aligned), test::cells_of(expected));
    EXPECT_EQ(aligned.left_x, expected.left_x);
    EXPECT_EQ(aligned.top_y, expected.top_y);
  }
}

}  // namespace
}  // namespace vorn::host
