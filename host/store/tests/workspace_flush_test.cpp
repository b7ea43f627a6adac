// The end of a run: results are written before the files of erased or
// renamed-away rasters go, and a failed write removes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/command.hpp"
#include "host/store/raster.hpp"
#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::list_dir;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

Raster small(uint8_t value) {
  Raster r = make_raster(2, 2, 500000.5, 5000000.5, 1, 1);
  r.cells = {value, value, value, value};
  return r;
}

TEST(WorkspaceFlush, AFailedWriteRemovesNoFile) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_vorn("OLD.vrn", small(1));
  write_vorn("GONE.vrn", small(2));
  DiskWorkspace ws;
  ws.put("NEW", ws.get("OLD"));
  ws.erase("GONE");
  ws.put("NO\\SUCH\\DIR\\OUT", small(3));  // cannot be written
  EXPECT_THROW(ws.flush(), CommandError);
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"GONE.vrn", "NEW.vrn", "OLD.vrn"}));
}

TEST(WorkspaceFlush, ErasedFilesGoOnceTheResultsAreWritten) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_vorn("A.vrn", small(1));
  DiskWorkspace ws;
  ws.put("B", ws.get("A"));
  ws.erase("A");
  ws.flush();
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"B.vrn"}));
  EXPECT_TRUE(read_vorn("B.vrn").cells == std::vector<uint8_t>(4, 1));
}

}  // namespace
}  // namespace vorn::host
