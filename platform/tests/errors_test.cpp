// Run-time error numbers of failed checked file operations, and the report.
#include "platform/errors.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/file.hpp"
#include "platform/process.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::ScopedCwd;
using test::TempDir;
using test::write_file;

// The code of the RuntimeError `f` throws, or -1 when it throws none.
int code_of(const std::function<void()>& f) {
  // Only RuntimeError is caught; an exception of another type leaves code_of and fails the test in
  // its own right instead of passing for a code.
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.code();
  }
  return -1;
}

// Gives each test a fresh directory as the current one, so the relative DOS names resolve inside
// it. cwd_ is built from tmp_.path(), so tmp_ has to be declared first; destruction runs the other
// way round.
class RuntimeCodes : public ::testing::Test {
 protected:
  RuntimeCodes() : cwd_(tmp_.path()) {
    write_file(tmp_ / "short.vrn", std::string(100, 'x'));
    write_file(tmp_ / "Data/plain.txt", "text");
    // Writing a file below it makes Dir.vrn a directory, despite a name that looks like a file's.
    write_file(tmp_ / "Dir.vrn/inner", "");
  }
  TempDir tmp_;
  ScopedCwd cwd_;
};

// On Linux a missing file and a missing directory both give ENOENT, which runtime_code_for_errno
// maps to 2, so errno alone cannot yield the path error expected for NoDir\x.vrn. Several names
// differ in case from those on disk, so the failures are also reached through the case-insensitive
// match.
TEST_F(RuntimeCodes, CheckedOperationsFailWithTheirNumber) {
  const struct {
    const char* what;
    std::function<void()> op;
    int code;
  } cases[] = {
      {"open a missing file", [] { File::open("missing.vrn", File::Mode::read); }, kFileNotFound},
      {"open in a missing directory", [] { File::open("NoDir\\x.vrn", File::Mode::read); },
       kPathNotFound},
      {"create in a missing directory", [] { File::open("NoDir\\x.vrc", File::Mode::create); },
       kPathNotFound},
      {"open below a file", [] { File::open("DATA\\PLAIN.TXT\\x", File::Mode::read); },
       kPathNotFound},
      {"open a directory as a file", [] { File::open("DIR.VRN", File::Mode::read); },
       kAccessDenied},
      {"create over a directory", [] { File::open("dir.vrn", File::Mode::create); }, kAccessDenied},
      {"delete a missing file", [] { remove_file("missing.vrn"); }, kFileNotFound},
      {"delete in a missing directory", [] { remove_file("NoDir\\x.vrn"); }, kPathNotFound},
      {"rename a missing file", [] { rename_file("missing.vrn", "other.vrn"); }, kFileNotFound},
      {"read a whole missing file", [] { read_whole_file("missing.vrn"); }, kFileNotFound},
      {"short exact read",
       [] {
         // The file holds 100 bytes and 128 are asked for, so the read ends short.
         File f = File::open("SHORT.VRN", File::Mode::read);
         char block[128];
         f.read_exact(block, sizeof block);
       },
       kDiskReadError},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(c.op), c.code) << c.what;
}

TEST_F(RuntimeCodes, ReadOnlyFileDeniesWriting) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  write_file(tmp_ / "locked.vrn", "x");
  chmod((tmp_ / "locked.vrn").c_str(), 0444);
  EXPECT_EQ(code_of([] { File::open("LOCKED.VRN", File::Mode::read_write); }), kAccessDenied);
  EXPECT_EQ(code_of([] { File::open("locked.vrn", File::Mode::read); }), -1);
}

TEST_F(RuntimeCodes, ReadOnlyDirectoryDeniesDeleting) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  write_file(tmp_ / "ro/t$1.vrn", "x");
  chmod((tmp_ / "ro").c_str(), 0555);
  EXPECT_EQ(code_of([] { remove_file("RO\\T$1.VRN"); }), kAccessDenied);
  // Until write permission is back, nothing inside ro can be deleted, by this test or by a cleanup
  // after it.
  chmod((tmp_ / "ro").c_str(), 0755);
}

// A write past the file size limit stands for a full disk: it must be error
// 101, not the SIGXFSZ that would kill the process. Run in a child so the
// limit stays there.
TEST_F(RuntimeCodes, WriteOnAFullDiskIs101) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    prepare_process();
    rlimit limit{16, 16};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
    int code = 0;
    try {
      File f = File::open("FULL.VRC", File::Mode::create);
      // Each line is 12 characters plus CR and LF, 14 bytes: the first fits in the limit of 16,
      // the second would reach 28. close stands inside the try as well, since a failure of delayed
      // output can surface there.
      for (int i = 0; i < 10; ++i) f.write_line("Command: imp");
      f.close();
    } catch (const RuntimeError& e) {
      code = e.code();
    }
    // _exit ends the child without running destructors or exit handlers, so the parent's fixture
    // is not torn down twice; 0 would mean no error and 90 a limit that was not set.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kDiskWriteError);
}

TEST(RuntimeErrno, MapsToDosNumbers) {
  const struct {
    int err;
    int code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4},   {EACCES, 5},  {EPERM, 5},
               {EISDIR, 5}, {EROFS, 5},   {EIO, 100},  {ENOSPC, 101}, {EFBIG, 101}, {EDQUOT, 101}};
  // Literal numbers pin the values themselves, which comparing with the named constants would not.
  for (const auto& c : cases) EXPECT_EQ(runtime_code_for_errno(c.err), c.code) << c.err;
}

TEST(RuntimeErrorReport, NamesTheNumber) {
  RuntimeError e(kDiskWriteError, "disk write error in vorn.vrc");
  EXPECT_EQ(e.code(), 101);
  EXPECT_EQ(e.reason(), "disk write error in vorn.vrc");
  EXPECT_EQ(runtime_error_report(e), "Runtime error 101: disk write error in vorn.vrc");
  try {
    throw_io_error(ENOENT, "cannot open", "PARK.DGT");
  } catch (const RuntimeError& thrown) {
    EXPECT_EQ(thrown.code(), 2);
    EXPECT_NE(thrown.reason().find("PARK.DGT"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn
