// The tools and the engine read and write DGT files through one codec: a file
// the engine writes goes through the tools' relabelling copy byte for byte but
// for the label, and the engine reads the copy as it reads its own file.
#include <gtest/gtest.h>

#include <string>

#include "aoi/clip.hpp"
#include "host/io/dgt_file.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

DgtFile boundary(int32_t label) {
  DgtFile file;
  file.west = 489977.947;
  file.south = 4871656.648;
  file.east = 500000.0;
  file.north = 4885547.734;
  file.rest[0] = 7;
  file.rest[95] = 9;
  DgtRecord line;
  line.label = 4;  // a line record keeps its label: only label records are set to 1
  line.extra = {1, 2, 3, 4, 5, 6, 7, 8};
  line.points = {{500000.0, 4885540.14},
                 {489999.01, 4885547.73},
                 {489977.95, 4871664.24},
                 {500000.0, 4885540.14}};
  DgtRecord label_record;
  label_record.label = label;
  file.records = {line, label_record};
  return file;
}

TEST(DgtAgreement, TheToolsCopyOfAnEngineFileIsTheEnginesFileRelabelled) {
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  write_dgt("ENGINE.DGT", boundary(7));
  write_dgt("EXPECTED.DGT", boundary(1));
  copy_boundary_dgt("ENGINE.DGT", "COPY.DGT");
  EXPECT_EQ(vorn::test::read_file(dir / "COPY.DGT"), vorn::test::read_file(dir / "EXPECTED.DGT"));
  const DgtFile copy = read_dgt("COPY.DGT");
  const DgtFile written = read_dgt("ENGINE.DGT");
  ASSERT_EQ(copy.records.size(), 2u);
  EXPECT_EQ(copy.records[0].points, written.records[0].points);
  EXPECT_EQ(copy.records[0].extra, written.records[0].extra);
  EXPECT_EQ(copy.records[1].label, 1);
  EXPECT_EQ(copy.rest, written.rest);
}

}  // namespace
}  // namespace vorn::host
