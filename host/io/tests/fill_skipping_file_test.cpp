// The file GDAL writes through for an export whose cells are copied in
// afterwards: pages of nothing but the filler that nothing else reached are
// left out and read back as the filler; everything else is written as given.
#include "host/io/fill_skipping_file.hpp"

#include <cpl_vsi.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

constexpr size_t kPage = 4096;

struct Step {
  uint64_t at;
  std::string bytes;  // written at `at`
};

struct SkipCase {
  const char* what;
  uint8_t filler;
  std::vector<Step> steps;
  std::vector<ByteRange> skipped;
  uint64_t size;
};

std::string fill(size_t n, uint8_t v) { return std::string(n, static_cast<char>(v)); }

// The file as GDAL would have written it: every step's bytes in turn.
std::string as_written(const std::vector<Step>& steps, uint64_t size) {
  std::string out(size, '\0');
  for (const Step& s : steps) out.replace(s.at, s.bytes.size(), s.bytes);
  return out;
}

class FillSkipping : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  vorn::test::TempDir dir_;
};

TEST_F(FillSkipping, FillerPagesNothingElseReachedAreLeftOut) {
  const std::vector<SkipCase> cases = {
      {"whole pages of filler among others",
       0,
       {{0, fill(kPage, 0) + fill(kPage, 'd') + fill(kPage, 0)}},
       {{0, kPage}, {2 * kPage, 3 * kPage}},
       3 * kPage},
      {"a write of nothing but filler, off the pages",
       0,
       {{1000, fill(5000, 0)}},
       {{1000, 6000}},
       6000},
      {"a mixed write off the pages: only whole filler pieces go",
       7,
       {{2048, fill(2048, 7) + fill(100, 7) + "x" + fill(kPage - 101, 7) + fill(kPage, 7)}},
       {{2048, kPage}, {2 * kPage, 3 * kPage}},
       3 * kPage},
      {"filler over bytes written before is written",
       0,
       {{0, fill(kPage, 'd')}, {0, fill(kPage, 0)}},
       {},
       kPage},
      {"bytes over filler left out take its place",
       1,
       {{0, fill(kPage, 1)}, {100, "0123456789"}},
       {{0, 100}, {110, kPage}},
       kPage},
      {"filler of another value is written",
       1,
       {{0, fill(kPage, 0)}, {kPage, fill(kPage, 1)}},
       {{kPage, 2 * kPage}},
       2 * kPage},
      {"filler left out at the end still lengthens the file",
       255,
       {{0, "header"}, {kPage, fill(3 * kPage, 255)}},
       {{kPage, 4 * kPage}},
       4 * kPage},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string host = path("OUT.TIF.$$$");
    FillSkippingFile file(host, c.filler);
    VSILFILE* f = VSIFOpenL(file.gdal_name().c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    for (const Step& s : c.steps) {
      ASSERT_EQ(VSIFSeekL(f, s.at, SEEK_SET), 0);
      ASSERT_EQ(VSIFWriteL(s.bytes.data(), 1, s.bytes.size(), f), s.bytes.size());
    }
    EXPECT_EQ(file.skipped(), c.skipped);
    EXPECT_EQ(file.size(), c.size);
    const std::string expected = as_written(c.steps, c.size);
    // Read back as GDAL wrote it, filler where left out.
    std::string read(c.size, '?');
    ASSERT_EQ(VSIFSeekL(f, 0, SEEK_SET), 0);
    EXPECT_EQ(VSIFReadL(read.data(), 1, read.size() + 10, f), c.size);
    EXPECT_TRUE(read == expected);
    VSIStatBufL st;
    ASSERT_EQ(VSIStatL(file.gdal_name().c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), c.size);
    EXPECT_EQ(VSIFCloseL(f), 0);
    EXPECT_FALSE(file.failed());
    // On disk: zeros where left out, the rest as written.
    std::string on_disk = expected;
    for (const ByteRange& r : c.skipped)
      on_disk.replace(r.first, r.end - r.first, fill(r.end - r.first, 0));
    EXPECT_TRUE(vorn::test::read_file(host) == on_disk);
    // Read back once GDAL is done: as GDAL wrote it, in any piece the file
    // holds, and nothing past its end.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string again(c.size, '?');
    EXPECT_TRUE(file.read(fd, 0, again.size(), reinterpret_cast<uint8_t*>(again.data())));
    EXPECT_TRUE(again == expected);
    std::string piece(3, '?');
    EXPECT_TRUE(file.read(fd, c.size - 3, 3, reinterpret_cast<uint8_t*>(piece.data())));
    EXPECT_EQ(piece, expected.substr(c.size - 3));
    EXPECT_FALSE(file.read(fd, c.size - 2, 3, reinterpret_cast<uint8_t*>(piece.data())));
    EXPECT_FALSE(file.read(fd, c.size + 1, 0, reinterpret_cast<uint8_t*>(piece.data())));
    ::close(fd);
    EXPECT_FALSE(file.failed());
  }
}

TEST_F(FillSkipping, ALengthGivenCutsWhatWasLeftOut) {
  FillSkippingFile file(path("A"), 0);
  VSILFILE* f = VSIFOpenL(file.gdal_name().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::string zeros = fill(3 * kPage, 0);
  ASSERT_EQ(VSIFWriteL(zeros.data(), 1, zeros.size(), f), zeros.size());
  ASSERT_EQ(VSIFTruncateL(f, 5000), 0);
  EXPECT_EQ(file.skipped(), (std::vector<ByteRange>{{0, 5000}}));
  EXPECT_EQ(file.size(), 5000u);
  ASSERT_EQ(VSIFTruncateL(f, 9000), 0);
  EXPECT_EQ(file.size(), 9000u);
  EXPECT_EQ(VSIFSeekL(f, 0, SEEK_END), 0);
  EXPECT_EQ(VSIFTellL(f), 9000u);
  EXPECT_EQ(VSIFCloseL(f), 0);
  EXPECT_EQ(vorn::test::read_file(path("A")), fill(9000, 0));
}

// Files it did not make from nothing: a file under the prefix that is not
// registered, and a registered one opened without being emptied first.
TEST_F(FillSkipping, FilesItDidNotMakeAreWrittenAsGiven) {
  FillSkippingFile registered(path("KNOWN"), 0);
  const std::string prefix =
      registered.gdal_name().substr(0, registered.gdal_name().size() - path("KNOWN").size());
  const std::string zeros = fill(2 * kPage, 0);
  VSILFILE* f = VSIFOpenL((prefix + path("PLAIN.aux.xml")).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(VSIFWriteL("<x/>", 1, 4, f), 4u);
  ASSERT_EQ(VSIFWriteL(zeros.data(), 1, zeros.size(), f), zeros.size());
  EXPECT_EQ(VSIFCloseL(f), 0);
  EXPECT_EQ(vorn::test::read_file(path("PLAIN.aux.xml")), "<x/>" + zeros);
  EXPECT_EQ(VSIUnlink((prefix + path("PLAIN.aux.xml")).c_str()), 0);
  EXPECT_FALSE(vorn::test::file_exists(path("PLAIN.aux.xml")));

  vorn::test::write_file(path("KNOWN"), fill(2 * kPage, 'y'));
  f = VSIFOpenL(registered.gdal_name().c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(VSIFWriteL(zeros.data(), 1, kPage, f), kPage);
  EXPECT_EQ(VSIFCloseL(f), 0);
  EXPECT_TRUE(registered.skipped().empty());
  EXPECT_EQ(vorn::test::read_file(path("KNOWN")), fill(kPage, 0) + fill(kPage, 'y'));
  EXPECT_EQ(VSIFOpenL((prefix + path("NONE")).c_str(), "rb"), nullptr);
}

// Past the file-size limit: the write, or the length the close gives the
// file, fails, and the file says so whatever its caller makes of it.
TEST_F(FillSkipping, AFailedWriteOrLengthIsKept) {
  vorn::prepare_process();
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  for (bool left_out : {false, true}) {
    SCOPED_TRACE(left_out ? "left out, then the length" : "written");
    FillSkippingFile file(path(left_out ? "L" : "W"), 0);
    VSILFILE* f = VSIFOpenL(file.gdal_name().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    struct rlimit limited = old;
    limited.rlim_cur = 2 * kPage;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string bytes = fill(4 * kPage, left_out ? 0 : 'd');
    const size_t written = VSIFWriteL(bytes.data(), 1, bytes.size(), f);
    const int closed = VSIFCloseL(f);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(written == bytes.size(), left_out);
    EXPECT_NE(closed == 0, left_out);
    EXPECT_TRUE(file.failed());
  }
}

}  // namespace
}  // namespace vorn::host
