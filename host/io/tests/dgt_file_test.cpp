// The DGT file: header box, records, centimetre coordinates, malformed files.
#include "host/io/dgt_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/script/command.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// Checks the reading and writing of DGT files in both directions. This function builds a file with
// one five-point line and one record without points, and the round-trip test writes it and reads
// it back. The other tests work on raw bytes instead, either picking fields out of a written file
// by offset or writing hand-built contents for the reader to accept or refuse. The tests work in a
// temporary directory made current with ScopedCwd, because the reader and writer are given bare
// names.
DgtFile sample_file() {
  DgtFile file;
  file.west = 489977.947;
  file.south = 4871656.648;
  file.east = 500000.0;
  file.north = 4885547.734;
  file.rest[0] = 7;
  file.rest[95] = 9;
  DgtRecord line;
  line.label = 4;
  line.extra = {1, 2, 3, 4, 5, 6, 7, 8};
  line.points = {{500000.0, 4885540.138},
                 {489999.011, 4885547.734},
                 {489977.947, 4871664.242},
                 {500000.0, 4871656.648},
                 {500000.0, 4885540.138}};
  DgtRecord label;
  label.label = 1;
  file.records = {line, label};
  return file;
}

TEST(DgtFile, RoundTripKeepsHeaderRecordsAndPointsToACentimetre) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const DgtFile written = sample_file();
  write_dgt("BOUND.DGT", written);
  const DgtFile read = read_dgt("bound.dgt");  // names resolve without regard to case
  // The box comes back exactly because the header keeps it as 8-byte doubles; points are rounded
  // and need a tolerance.
  EXPECT_EQ(read.west, written.west);
  EXPECT_EQ(read.south, written.south);
  EXPECT_EQ(read.east, written.east);
  EXPECT_EQ(read.north, written.north);
  EXPECT_EQ(read.rest, written.rest);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[0].label, 4);
  EXPECT_EQ(read.records[0].extra, written.records[0].extra);
  ASSERT_EQ(read.records[0].points.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // Half a centimetre is the most that rounding to the nearest can lose. The second y lies
    // 13891.086 above south, is kept as 1389109 and comes back 0.004 off; cutting the fraction
    // would miss by 0.006.
    EXPECT_NEAR(read.records[0].points[i].first, written.records[0].points[i].first, 0.005);
    EXPECT_NEAR(read.records[0].points[i].second, written.records[0].points[i].second, 0.005);
  }
  EXPECT_EQ(read.records[1].label, 1);
  EXPECT_TRUE(read.records[1].points.empty());
}

TEST(DgtFile, LayoutIsHeaderThenRecordHeadsAndCentimetreEntries) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  DgtFile file;
  file.west = 1000.0;
  file.south = 2000.0;
  DgtRecord record;
  record.label = 3;
  record.points = {{1000.25, 2001.5}};
  file.records = {record};
  write_dgt("a.dgt", file);
  const std::string bytes = vorn::test::read_file(dir / "a.dgt");
  // A 128-byte header, one 14-byte record head, and one point of two 4-byte integers.
  ASSERT_EQ(bytes.size(), 128u + 14u + 8u);
  double west;
  std::memcpy(&west, bytes.data(), 8);
  EXPECT_EQ(west, 1000.0);
  int32_t label, x, y;
  int16_t n;
  std::memcpy(&label, bytes.data() + 128, 4);
  // The count sits 12 bytes into the record head, after the 4-byte label and eight more bytes.
  std::memcpy(&n, bytes.data() + 140, 2);
  std::memcpy(&x, bytes.data() + 142, 4);
  std::memcpy(&y, bytes.data() + 146, 4);
  EXPECT_EQ(label, 3);
  // The count is of coordinates, not points, so one point gives 2.
  EXPECT_EQ(n, 2);
  // Offsets from the west and south edges: 1000.25 - 1000 is 25 cm and 2001.5 - 2000 is 150 cm.
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 150);
}

TEST(DgtFile, HeaderOnlyFileHasNoRecords) {
  TempDir dir;
  vorn::test::write_file(dir / "empty.dgt", std::string(128, '\0'));
  ScopedCwd cwd(dir.path());
  EXPECT_TRUE(read_dgt("empty.dgt").records.empty());
}

TEST(DgtFile, MalformedFilesAreRefused) {
  std::string record_head(14, '\0');
  // Three coordinates take 12 bytes, and the case below supplies exactly 12, so nothing but the
  // odd count can cause the refusal.
  const int16_t odd = 3;
  std::string odd_head = record_head;
  std::memcpy(odd_head.data() + 12, &odd, 2);
  const int16_t four = 4;
  std::string truncated = record_head;
  std::memcpy(truncated.data() + 12, &four, 2);
  truncated += std::string(8, '\0');  // 16 bytes of coordinates promised, 8 present
  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"shorter than the header", std::string(100, '\0')},
      {"a record head cut short", std::string(128, '\0') + std::string(10, '\0')},
      {"an odd coordinate count", std::string(128, '\0') + odd_head + std::string(12, '\0')},
      {"coordinates cut short", std::string(128, '\0') + truncated},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    vorn::test::write_file(dir / "bad.dgt", c.contents);
    EXPECT_THROW(read_dgt("bad.dgt"), CommandError) << c.what;
  }
  EXPECT_THROW(read_dgt("missing.dgt"), CommandError);
}

TEST(DgtFile, PointsTooFarFromTheHeaderBoxLeaveNoFile) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  DgtFile file;
  DgtRecord record;
  // In centimetres this is 3,000,000,000, above the 32-bit limit of 2,147,483,647.
  record.points = {{0, 0}, {3.0e7, 0}};  // 30,000 km: beyond a 32-bit centimetre count
  file.records = {record};
  EXPECT_THROW(write_dgt("far.dgt", file), CommandError);
  EXPECT_FALSE(vorn::test::file_exists(dir / "far.dgt"));
}

}  // namespace
}  // namespace vorn::host
