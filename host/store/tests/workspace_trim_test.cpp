// Keeping the workspace within its memory limit between commands.
#include <gtest/gtest.h>

#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// Guards: dropping an unchanged raster costs a read at most, writing a
// changed one costs a write that an erase may make useless, so unchanged
// rasters go first even when they were used more recently.
TEST(WorkspaceTrim, UnchangedRastersGoBeforeChangedOnes) {
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  write_vorn("c.vrn", test::grid({"56"}, 0.5, 0.5));
  DiskWorkspace w;
  w.put("a", test::grid({"12"}, 0.5, 0.5));  // changed, the oldest
  w.get("c");                                // unchanged, used last
  w.trim(2);
  EXPECT_EQ(w.resident_bytes(), 2u);
  EXPECT_FALSE(vorn::test::file_exists(dir / "a.vrn"));                     // still only in memory
  EXPECT_EQ(test::cells_of(w.get("c")), (std::vector<std::string>{"56"}));  // read again
  w.trim(0);  // now the changed one must be written before it goes
  EXPECT_TRUE(vorn::test::file_exists(dir / "a.vrn"));
  EXPECT_EQ(test::cells_of(w.get("a")), (std::vector<std::string>{"12"}));
}

}  // namespace
}  // namespace vorn::host
