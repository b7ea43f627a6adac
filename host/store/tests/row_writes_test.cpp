// Results written through their scratch files instead of the mapping: the
// bytes land where they belong and show in the mapping at once, no fresh
// page comes into the process, and whatever cannot take such a write (heap
// cells, file cells, a published file) still gets its cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host/store/cell_store.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

constexpr size_t kMiB = size_t{1} << 20;

// The cell a row-writing body puts at row i, column j: differs between
// neighbouring rows and columns, so a band written at the wrong offset shows.
uint8_t cell_at(int32_t i, size_t j) {
  return static_cast<uint8_t>(static_cast<size_t>(i) * 7 + j * 13 + 1);
}

// Cells of `s` that are not cell_at(i + shift, j).
size_t wrong_cells(const CellStore& s, int32_t rows, size_t width, int32_t shift = 0) {
  size_t wrong = 0;
  for (int32_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < width; ++j)
      wrong += s[static_cast<size_t>(i) * width + j] != cell_at(i + shift, j);
  return wrong;
}

TEST(MappedFileWrite, BytesShowInTheMappingWithoutItsPagesInTheProcess) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 48 * kMiB;
  auto file = MappedFile::scratch("", size);
  ASSERT_TRUE(file);
  release_mapped_pages();
  const size_t before = resident_bytes();
  std::vector<uint8_t> chunk(kMiB);
  for (size_t at = 0; at < size; at += chunk.size()) {
    std::memset(chunk.data(), static_cast<int>(at / kMiB + 1), chunk.size());
    ASSERT_TRUE(file->write(at, chunk.data(), chunk.size()));
  }
  // Written through the mapping, the process would hold all 48 MB now.
  const size_t after = resident_bytes();
  EXPECT_LT(after, before + 8 * kMiB) << before << " -> " << after;
  size_t wrong = 0;
  for (size_t k = 0; k < size; k += 4096) wrong += file->data()[k] != k / kMiB + 1;
  EXPECT_EQ(wrong, 0u);
}

TEST(MappedFileWrite, ReadingAFewBytesBackMapsLittleMore) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 32 * kMiB;
  auto file = MappedFile::scratch("", size);
  ASSERT_TRUE(file);
  // Written and filled in large calls, as results and fills are.
  std::vector<uint8_t> cells(size / 2, 3);
  ASSERT_TRUE(file->write(0, cells.data(), cells.size()));
  ASSERT_TRUE(file->fill(size / 2, size / 2, 4));
  release_mapped_pages();
  const size_t before = resident_bytes();
  size_t sum = 0;
  for (size_t at = 0; at < size; at += kMiB) sum += file->data()[at + 5000];
  // A fault maps the cached folio it lands in: were the file cached in
  // folios of a megabyte, one byte of each would bring all 32 MB in.
  const size_t after = resident_bytes();
  EXPECT_LT(after, before + 8 * kMiB) << before << " -> " << after;
  EXPECT_EQ(sum, 16u * 3 + 16u * 4);
}

TEST(MappedFileWrite, AWrittenScratchFileIsNoLongerAllZero) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 3 * kMiB);
  ASSERT_TRUE(file);
  const uint8_t bytes[] = {9, 9, 9};
  ASSERT_TRUE(file->write(kMiB, bytes, sizeof bytes));
  // A fill with zero may skip only a file nothing was written to.
  ASSERT_TRUE(file->fill(0, 3 * kMiB, 0));
  EXPECT_EQ(file->data()[kMiB + 1], 0);
}

// Writes and fills go in pieces that keep to aligned blocks of the file:
// from any offset, of any length, each byte lands in its place and no other.
TEST(MappedFileWrite, UnalignedWritesAndFillsLandByteForByte) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 2 * kMiB;
  auto file = MappedFile::scratch("", size);
  ASSERT_TRUE(file);
  std::vector<uint8_t> expected(size, 0);
  struct Piece {
    size_t offset, count;
    bool fill;
  };
  const size_t block = size_t{64} << 10;
  const Piece pieces[] = {
      {208, 3 * block, false},            // a header's room in front, several blocks
      {block - 1, 2, false},              // across one boundary
      {5 * block, block, false},          // exactly one aligned block
      {7 * block + 100, 1, true},         // one byte
      {9 * block - 7, block + 14, true},  // across two boundaries
      {size - 300, 300, false},           // up to the end
      {12 * block + 3, 5 * block + 1, true},
  };
  uint8_t value = 1;
  for (const Piece& p : pieces) {
    std::vector<uint8_t> bytes(p.count);
    for (size_t k = 0; k < p.count; ++k)
      bytes[k] = p.fill ? value : static_cast<uint8_t>(k * 31 + value);
    ASSERT_TRUE(p.fill ? file->fill(p.offset, p.count, value)
                       : file->write(p.offset, bytes.data(), bytes.size()));
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(p.offset));
    ++value;
  }
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file->data()));
}

TEST(MappedFileWrite, RefusesWhatItCannotWrite) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::ofstream(dir / "named.bin") << "0123456789";
  const uint8_t bytes[] = {1, 2, 3, 4};
  MappedFile named = MappedFile::open_read("NAMED.BIN");
  EXPECT_FALSE(named.write(0, bytes, sizeof bytes));
  EXPECT_EQ(test::read_file(dir / "named.bin"), "0123456789");
  auto file = MappedFile::scratch("", 10);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->write(8, bytes, sizeof bytes));  // past the end
  EXPECT_FALSE(file->write(11, bytes, 0));
  EXPECT_TRUE(file->write(6, bytes, sizeof bytes));
  EXPECT_EQ(file->data()[9], 4);
}

TEST(CellStoreWrite, EveryKindOfStoreTakesTheCells) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t large = CellStore::mapping_threshold() + 4099;
  std::ofstream(dir / "cells.bin", std::ios::binary) << "HEAD" + std::string(large, '\x05');
  struct Case {
    const char* name;
    CellStore (*make)(size_t);
    bool through_file;
  };
  const Case cases[] = {
      {"heap", [](size_t) { return CellStore(std::vector<uint8_t>(40, 5)); }, false},
      {"scratch",
       [](size_t n) {
         CellStore s;
         s.assign(n, 5);
         return s;
       },
       true},
      {"file", [](size_t n) { return CellStore::of_file("CELLS.BIN", 4, n); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellStore s = c.make(large);
    EXPECT_EQ(s.writes_through_file(), c.through_file);
    const size_t n = s.size();
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    s.write(n - bytes.size(), bytes.data(), bytes.size());
    s.write(0, bytes.data(), 1);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 5);
    EXPECT_EQ(s[n - 7], 5);
    for (size_t k = 0; k < bytes.size(); ++k) EXPECT_EQ(s[n - bytes.size() + k], bytes[k]);
  }
  // The file's cells were copied before they changed.
  EXPECT_EQ(test::read_file(dir / "cells.bin"), "HEAD" + std::string(large, '\x05'));
}

TEST(CellStoreWrite, CopiesOfScratchCellsAreWhole) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t count = 9 * kMiB + 77;  // steps of the copy and a short last one
  CellStore s;
  s.resize_for_overwrite(count);
  for (size_t k = 0; k < count; ++k) s[k] = static_cast<uint8_t>(k * 31 + k / 4096);
  CellStore copy = s;
  ASSERT_TRUE(copy.writes_through_file());
  EXPECT_TRUE(copy == s);
  copy[count - 1] ^= 1;
  EXPECT_FALSE(copy == s);
}

TEST(ForRowWrites, EveryRowLandsInItsPlace) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  struct Case {
    int32_t rows;
    size_t width;
  };
  // One row, rows of odd widths, bands of many rows, rows wider than a band.
  const Case cases[] = {{1, 5}, {3, 1}, {1000, 3001}, {37, 70001}, {4100, 1023}};
  for (const Case& c : cases) {
    for (bool mapped : {false, true}) {
      SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.width) +
                   (mapped ? " mapped" : " heap"));
      const size_t count = static_cast<size_t>(c.rows) * c.width;
      if (mapped != (count >= CellStore::mapping_threshold())) continue;
      CellStore out;
      out.assign(count, 0);
      for_row_writes(out, c.rows, c.width, [&](int32_t first, int32_t end, uint8_t* cells) {
        for (int32_t i = first; i < end; ++i)
          for (size_t j = 0; j < c.width; ++j)
            cells[static_cast<size_t>(i - first) * c.width + j] = cell_at(i, j);
      });
      EXPECT_EQ(out.mapped(), mapped);
      EXPECT_EQ(wrong_cells(out, c.rows, c.width), 0u);
    }
  }
}

TEST(ForRowWrites, ABodyMayWriteRowsOfAnotherResult) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const int32_t rows = 600;
  const size_t width = 4000;
  CellStore outer, inner;
  outer.resize_for_overwrite(static_cast<size_t>(rows) * width);
  inner.resize_for_overwrite(static_cast<size_t>(rows) * width);
  // The inner writes run on the same threads as the outer bands, whose
  // buffers must survive them.
  for_row_writes(outer, rows, width, [&](int32_t first, int32_t end, uint8_t* cells) {
    for (int32_t i = first; i < end; ++i)
      for (size_t j = 0; j < width; ++j)
        cells[static_cast<size_t>(i - first) * width + j] = cell_at(i, j);
    if (first == 0)
      for_row_writes(inner, rows, width, [&](int32_t f, int32_t e, uint8_t* in) {
        for (int32_t i = f; i < e; ++i)
          for (size_t j = 0; j < width; ++j)
            in[static_cast<size_t>(i - f) * width + j] = cell_at(i + 1, j);
      });
  });
  EXPECT_EQ(wrong_cells(outer, rows, width), 0u);
  EXPECT_EQ(wrong_cells(inner, rows, width, 1), 0u);
}

TEST(ForRowWrites, AResultMadeWholeStaysOutOfTheProcess) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const int32_t rows = 4096;
  const size_t width = 16384;  // 64 MB
  CellStore out;
  out.resize_for_overwrite(static_cast<size_t>(rows) * width);
  release_mapped_pages();
  const size_t before = resident_bytes();
  size_t highest = 0;
  std::mutex m;
  for_row_writes(out, rows, width, [&](int32_t first, int32_t end, uint8_t* cells) {
    for (int32_t i = first; i < end; ++i)
      std::memset(cells + static_cast<size_t>(i - first) * width, i & 0xff, width);
    std::lock_guard<std::mutex> hold(m);
    highest = std::max(highest, resident_bytes());
  });
  // A band's buffer on each thread at most, not the 64 MB of the result.
  EXPECT_LT(highest, before + 24 * kMiB) << before << " -> " << highest;
  size_t wrong = 0;
  for (int32_t i = 0; i < rows; ++i) wrong += out[static_cast<size_t>(i) * width + 5] != (i & 0xff);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace vorn::host
