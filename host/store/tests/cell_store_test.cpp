// Raster cells on the heap or in mapped scratch files: copies are deep, file
// cells are copied before they change, and publishing writes the raster
// file with no copy of the cells.
#include "host/store/cell_store.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

const size_t kLarge = CellStore::mapping_threshold() + 4099;

// Bytes this process has handed to write calls (wchar in /proc/self/io), or
// -1 where the system does not count them.
long long bytes_handed_to_writes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

TEST(CellStore, SmallOnesLiveOnTheHeapLargeOnesInScratchFiles) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const struct {
    size_t count;
    bool mapped;
  } cases[] = {{3, false}, {kLarge, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    CellStore s;
    s.assign(c.count, 255);
    EXPECT_EQ(s.mapped(), c.mapped);
    EXPECT_EQ(s.heap_bytes(), c.mapped ? 0 : c.count);
    ASSERT_EQ(s.size(), c.count);
    EXPECT_EQ(s[0], 255);
    EXPECT_EQ(s[c.count - 1], 255);
    CellStore copy = s;
    copy[0] = 1;
    EXPECT_EQ(s[0], 255);  // deep copy
    EXPECT_EQ(copy.mapped(), c.mapped);
    EXPECT_FALSE(copy == s);
    copy[0] = 255;
    EXPECT_TRUE(copy == s);
  }
  EXPECT_EQ(vorn::test::list_dir(dir.path()).size(), 0u);
}

TEST(CellStore, FileCellsAreReadInPlaceAndCopiedBeforeTheyChange) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (size_t count : {size_t{5}, kLarge}) {
    SCOPED_TRACE(count);
    std::string bytes = "HEAD" + std::string(count, '\x07');
    std::ofstream(dir / "cells.bin", std::ios::binary) << bytes;
    CellStore s = CellStore::of_file("CELLS.BIN", 4, count);
    ASSERT_EQ(s.size(), count);
    const CellStore& view = s;
    EXPECT_EQ(view[count - 1], 7);
    s[count - 1] = 9;  // the first change copies
    EXPECT_EQ(s[count - 1], 9);
    EXPECT_EQ(vorn::test::read_file(dir / "cells.bin"), bytes);
  }
}

// Cells written through the file must show through the mapping, and must
// never reach a file the cells are only read from or were published as.
TEST(CellStore, WriteThroughReachesTheCellsAndNoFileTheyCameFrom) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const bool linkable = [] {
    auto probe = MappedFile::scratch("", 1);
    return probe && probe->linkable();
  }();
  std::ofstream(dir / "in.bin", std::ios::binary) << std::string(128 + kLarge, '\x01');
  std::vector<uint8_t> header(CellStore::kHeaderRoom, 'h');
  enum class Start { heap, fresh_map, filled_map, file_cells, published };
  const struct {
    const char* what;
    Start start;
    bool through_file;
  } cases[] = {
      {"heap", Start::heap, false},
      {"new scratch file", Start::fresh_map, true},
      {"scratch file filled with zero", Start::filled_map, true},
      {"cells read from a file", Start::file_cells, false},
      {"cells published as a file", Start::published, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.start == Start::published && !linkable) continue;
    CellStore s;
    uint8_t before = 0;
    switch (c.start) {
      case Start::heap:
        s.assign(300, 6);
        before = 6;
        break;
      case Start::fresh_map:
        s.resize_for_overwrite(kLarge);
        break;
      case Start::filled_map:
        s.assign(kLarge, 0);
        break;
      case Start::file_cells:
        s = CellStore::of_file("IN.BIN", 128, kLarge);
        before = 1;
        break;
      case Start::published:
        s.assign(kLarge, 2);
        ASSERT_TRUE(s.publish("OUT.VRN", header.data(), header.size()));
        before = 2;
        break;
    }
    std::vector<uint8_t> pattern(200);
    for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = static_cast<uint8_t>(k + 10);
    const size_t at = s.size() - 250;
    EXPECT_EQ(s.writes_through_file(), c.through_file);
    const long long handed = bytes_handed_to_writes();
    s.write(at, pattern.data(), pattern.size());
    // Through the file the bytes go to a write call, not through the
    // mapping (elsewhere the first change may copy the cells so).
    if (c.through_file && handed >= 0) {
      EXPECT_GE(bytes_handed_to_writes() - handed, static_cast<long long>(pattern.size()));
    }
    const CellStore& view = s;
    for (size_t k = 0; k < pattern.size(); ++k) ASSERT_EQ(view[at + k], pattern[k]) << k;
    if (c.start != Start::fresh_map) {
      EXPECT_EQ(view[at - 1], before);
      EXPECT_EQ(view[at + pattern.size()], before);
    }
    EXPECT_EQ(vorn::test::read_file(dir / "in.bin"), std::string(128 + kLarge, '\x01'));
    if (c.start == Start::published) {
      std::string file = vorn::test::read_file(dir / "OUT.VRN");
      EXPECT_EQ(file.find_first_not_of('\x02', CellStore::kHeaderRoom), std::string::npos);
    }
  }
}

TEST(CellStore, PublishWritesHeaderAndCellsUnderTheName) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  if (auto probe = MappedFile::scratch("", 1); !probe || !probe->linkable())
    GTEST_SKIP() << "this file system has no unnamed files";
  CellStore s;
  s.assign(kLarge, 3);
  s[0] = 4;
  std::vector<uint8_t> header(CellStore::kHeaderRoom, 'h');
  ASSERT_TRUE(s.publish("OUT.VRN", header.data(), header.size()));
  std::string file = vorn::test::read_file(dir / "OUT.VRN");
  ASSERT_EQ(file.size(), CellStore::kHeaderRoom + kLarge);
  EXPECT_EQ(file.substr(0, CellStore::kHeaderRoom), std::string(CellStore::kHeaderRoom, 'h'));
  EXPECT_EQ(file[CellStore::kHeaderRoom], 4);
  EXPECT_EQ(file.back(), 3);
  // The file is the raster's now: it cannot be named again, and a later
  // change goes to a copy.
  EXPECT_FALSE(s.publish("AGAIN.VRN", header.data(), header.size()));
  s[0] = 5;
  EXPECT_EQ(vorn::test::read_file(dir / "OUT.VRN")[CellStore::kHeaderRoom], 4);
  EXPECT_EQ(vorn::test::list_dir(dir.path()).size(), 1u);
}

TEST(CellStore, PublishRefusesCellsThatAreNotInAScratchFileOfTheirOwn) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::vector<uint8_t> header(CellStore::kHeaderRoom, 'h');
  CellStore small{1, 2, 3};
  EXPECT_FALSE(small.publish("A.VRN", header.data(), header.size()));
  std::ofstream(dir / "in.bin", std::ios::binary) << std::string(128 + kLarge, '\x01');
  CellStore view = CellStore::of_file("IN.BIN", 128, kLarge);
  EXPECT_FALSE(view.publish("B.VRN", header.data(), header.size()));
  CellStore large;
  large.assign(kLarge, 0);
  EXPECT_FALSE(large.publish("C.VRN", header.data(), 12));
  EXPECT_EQ(vorn::test::list_dir(dir.path()).size(), 1u);
}

// The workspace's flows with a raster large enough to live in a scratch
// file: what reaches the disk is what a small raster's flow writes.
TEST(CellStore, WorkspaceFlowsWithLargeRasters) {
  const struct {
    const char* what;
    bool rename;
    bool erase;
    std::vector<std::string> files;
  } cases[] = {
      {"put and flush", false, false, {"BIG.vrn"}},
      {"renamed first", true, false, {"MOVED.vrn"}},
      {"erased before the end", false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    Raster r = make_raster(1100, 1000, 500000.5, 5000000.5, 1, 1);
    for (int32_t i = 0; i < r.rows; ++i) r.at(i, i % r.columns) = static_cast<uint8_t>(i % 200);
    ASSERT_TRUE(r.cells.mapped());
    const std::vector<uint8_t> cells = r.cells.to_vector();
    DiskWorkspace ws;
    ws.put("BIG", std::move(r));
    if (c.rename) ws.rename("BIG", "MOVED");
    if (c.erase) ws.erase("BIG");
    ws.flush();
    EXPECT_EQ(vorn::test::list_dir(dir.path()), c.files);
    if (!c.files.empty()) {
      EXPECT_TRUE(read_vorn(c.files[0]).cells == cells);
    }
  }
}

}  // namespace
}  // namespace vorn::host
