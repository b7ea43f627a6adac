/*
 * Checks the copy that prepares a boundary DGT for clipping, comparing it byte by byte with an
 * expected file made by the same builder. Records with entries are lines and pass through
 * unchanged, while records with a count of 0 are labels, which the copy renumbers to 1, drops or
 * adds. The source comes from a file or from bytes in memory, and damaged sources must end in a
 * RuntimeError with a fixed code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aoi/clip.hpp"
#include "aoi/dgt_record.hpp"
#include "aoi/tests/dgt_builder.hpp"
#include "hostblocks/tests/script_fixture.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/errors.hpp"
#include "tashen/tashen_profile.hpp"

namespace vorn {
namespace {

using test::DgtBuilder;
using test::ScriptFixture;

DgtBuilder base() { return DgtBuilder(500000, 5000000, 510000, 5010000); }

// The records the copy appends when the source has no label: label 1, then 0.
std::string appended() {
  // The builder always starts with a 128-byte header, which is cut off here to leave two bare
  // record heads of 14 bytes each. Their eight extra bytes are zeros, unlike the "EXTRA-08" of
  // record(), so an added label can be told from a relabelled one.
  return DgtBuilder(0, 0, 0, 0)
      .head(1, 0, "\0\0\0\0\0\0\0\0")
      .head(0, 0, "\0\0\0\0\0\0\0\0")
      .str()
      .substr(128);
}

struct CopyCase {
  const char* what;
  std::string source;
  std::string expected;
};

// A lone label 0 does not count as a label: it is dropped and the pair from appended() is added,
// just as for a source without labels.
TEST(CopyBoundaryDgt, RelabelsDropsAndAppends) {
  const std::vector<CopyCase> cases = {
      {"one label 7", base().record(2, 6, 'a').record(7, 0).record(3, 4, 'b').str(),
       base().record(2, 6, 'a').record(1, 0).record(3, 4, 'b').str()},
      {"line records only", base().record(2, 6).record(3, 4).str(),
       base().record(2, 6).record(3, 4).str() + appended()},
      {"label 0 is dropped", base().record(2, 6).record(0, 0).record(5, 0).str(),
       base().record(2, 6).record(1, 0).str()},
      {"only a label 0", base().record(2, 6).record(0, 0).str(),
       base().record(2, 6).str() + appended()},
      {"header only", base().str(), base().str() + appended()},
      {"records over 500 entries are copied whole",
       base().record(4, 501, 'c').record(5, 8191, 'd').record(6, 0).str(),
       base().record(4, 501, 'c').record(5, 8191, 'd').record(1, 0).str()},
      {"label -1 becomes 1", base().record(-1, 0).str(), base().record(1, 0).str()},
  };
  for (const CopyCase& c : cases) {
    ScriptFixture f(morvik::profile);
    test::write_file(f.dir / "SRC.DGT", c.source);
    // The lower-case name has to find SRC.DGT, so the lookup must ignore case.
    copy_boundary_dgt("src.dgt", "tmp$dgt.dgt");
    EXPECT_EQ(test::read_file(f.dir / "tmp$dgt.dgt"), c.expected) << c.what;
    EXPECT_EQ(test::read_file(f.dir / "SRC.DGT"), c.source) << c.what;
  }
}

TEST(CopyBoundaryDgt, FromBytesKeptInMemory) {
  ScriptFixture f(kelpan::profile);
  dgt::relabel_copy_bytes(base().record(2, 6).record(9, 0).str(), "tmp$dgt.dgt");
  EXPECT_EQ(test::read_file(f.dir / "tmp$dgt.dgt"), base().record(2, 6).record(1, 0).str());
}

// Unlike the extent reader, the copy refuses a source that ends inside a record. In one case 6
// entries promise 24 bytes and only 3 follow.
TEST(CopyBoundaryDgt, CheckedErrors) {
  struct ErrorCase {
    const char* what;
    std::string source;  // empty: no source file
    int code;
  };
  const std::vector<ErrorCase> cases = {
      {"missing source", "", kFileNotFound},
      {"short header", base().str().substr(0, 60), kDiskReadError},
      {"record head cut short", base().record(2, 6).raw("\x01\x02").str(), kDiskReadError},
      {"coordinates cut short", base().head(2, 6, "EXTRA-08").raw("abc").str(), kDiskReadError},
      {"negative count", base().head(2, -3, "EXTRA-08").str(), kRangeCheck},
  };
  for (const ErrorCase& c : cases) {
    ScriptFixture f(tashen::profile);
    if (!c.source.empty()) test::write_file(f.dir / "SRC.DGT", c.source);
    try {
      copy_boundary_dgt("SRC.DGT", "tmp$dgt.dgt");
      // ADD_FAILURE() lets the loop go on, so the remaining cases are still checked.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorn
