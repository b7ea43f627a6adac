// Mapped files: unnamed scratch files, publishing them under a name, and
// giving their pages back without losing a byte.
#include "host/store/mapped_file.hpp"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::ScopedCwd;
using test::TempDir;

constexpr size_t kMiB = size_t{1} << 20;

// How many of the first `bytes` bytes' pages still start with `value`: a
// release must give pages back without losing what was written in them.
size_t pages_holding(const MappedFile& file, size_t bytes, uint8_t value) {
  size_t n = 0;
  for (size_t k = 0; k < bytes; k += 4096) n += file.data()[k] == value;
  return n;
}

// Publishing needs a file system with unnamed files (O_TMPFILE).
#define REQUIRE_LINKABLE(file) \
  if (!(file)->linkable()) GTEST_SKIP() << "this file system has no unnamed files"

TEST(MappedFile, ScratchIsZeroWritableAndNamedNowhere) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 3 * kMiB + 5);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 3 * kMiB + 5);
  EXPECT_TRUE(file->writable());
  size_t nonzero = 0;
  for (size_t k = 0; k < file->size(); ++k) nonzero += file->data()[k] != 0;
  EXPECT_EQ(nonzero, 0u);
  file->data()[file->size() - 1] = 7;
  EXPECT_EQ(test::list_dir(dir.path()).size(), 0u);
}

TEST(MappedFile, ScratchNeedsAUsableDirectoryAndSomeBytes) {
  TempDir dir;
  EXPECT_FALSE(MappedFile::scratch(dir / "missing", kMiB));
  EXPECT_FALSE(MappedFile::scratch(dir.path(), 0));
}

TEST(MappedFile, PublishNamesTheScratchFileAndReplacesAnOldFile) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::ofstream(dir / "OUT.VRN") << "old contents";
  auto file = MappedFile::scratch("", 10);
  ASSERT_TRUE(file);
  REQUIRE_LINKABLE(file);
  std::memcpy(file->data(), "0123456789", 10);
  // The old file is found without regard to case and replaced whole.
  ASSERT_TRUE(file->publish("out.vrn", 10));
  EXPECT_EQ(test::read_file(dir / "OUT.VRN"), "0123456789");
  EXPECT_EQ(test::list_dir(dir.path()).size(), 1u);
  // The mapping now shows the named file; it cannot be named twice.
  file->data()[0] = 'X';
  file.reset();
  EXPECT_EQ(test::read_file(dir / "OUT.VRN"), "X123456789");
}

TEST(MappedFile, PublishRefusesWhatItCannotDo) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 10);
  ASSERT_TRUE(file);
  REQUIRE_LINKABLE(file);
  EXPECT_FALSE(file->publish("NO\\SUCH\\DIR\\OUT.VRN", 10));
  ASSERT_TRUE(file->publish("A.VRN", 10));
  EXPECT_FALSE(file->publish("B.VRN", 10));
  EXPECT_FALSE(std::filesystem::exists(dir / "B.VRN"));
  MappedFile read = MappedFile::open_read("A.VRN");
  EXPECT_FALSE(read.writable());
  EXPECT_FALSE(read.publish("C.VRN", 10));
}

TEST(MappedFile, DroppedScratchFilesAreUsedAgainAndCutWhenPublished) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 8 * kMiB;
  {
    auto file = MappedFile::scratch("", size);
    ASSERT_TRUE(file);
    file->data()[100] = 42;
  }
  // Of at least the size asked, not much larger, with the old contents.
  EXPECT_FALSE(MappedFile::scratch_for_overwrite("", 3 * kMiB)->data()[100] == 42);
  auto again = MappedFile::scratch_for_overwrite("", size - 1000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), size);
  EXPECT_EQ(again->data()[100], 42);
  REQUIRE_LINKABLE(again);
  EXPECT_FALSE(again->publish("TOO.LONG", size + 1));
  ASSERT_TRUE(again->publish("OUT.BIN", 200));
  EXPECT_EQ(std::filesystem::file_size(dir / "OUT.BIN"), 200u);
  EXPECT_EQ(test::read_file(dir / "OUT.BIN")[100], 42);
  // A named file is not used again.
  again.reset();
  auto fresh = MappedFile::scratch_for_overwrite("", size - 1000);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->size(), size - 1000);
}

TEST(MappedFile, OpenReadShowsTheFileAndAMissingOneIsARuntimeError) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::ofstream(dir / "data.bin") << "abc";
  MappedFile file = MappedFile::open_read("DATA.BIN");
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 3), "abc");
  try {
    MappedFile::open_read("MISSING.BIN");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
}

TEST(MappedFile, ReleasedPagesLeaveTheProcessAndKeepTheirContents) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 64 * kMiB;
  auto file = MappedFile::scratch("", size);
  ASSERT_TRUE(file);
  for (size_t k = 0; k < size; k += 4096) file->data()[k] = static_cast<uint8_t>(k >> 12);
  const size_t before = resident_bytes();
  release_mapped_pages();
  const size_t after = resident_bytes();
  EXPECT_LT(after + size / 2, before) << before << " -> " << after;
  size_t wrong = 0;
  for (size_t k = 0; k < size; k += 4096) wrong += file->data()[k] != static_cast<uint8_t>(k >> 12);
  EXPECT_EQ(wrong, 0u);
}

// Heap the work frees goes back to the system while a limit is set, however
// large a block was freed before: the allocator would otherwise keep every
// later block below that size in the thread's arena (twice that in all),
// beyond any release of mapped pages. The sanitizer's allocator keeps freed
// blocks on purpose.
TEST(MappedFile, HeapFreedUnderALimitLeavesTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed blocks";
#else
  set_resident_limit(resident_bytes() + 512 * kMiB);
  struct Case {
    const char* what;
    size_t first, then;
    int count;
  };
  const Case cases[] = {
      {"blocks of 3 MiB after one of 9 MiB", 9 * kMiB, 3 * kMiB, 10},
      {"blocks of 4 MiB after one of 24 MiB", 24 * kMiB, 4 * kMiB, 8},
  };
  // Each block's cells are read back, so that none is left out unmade.
  size_t read = 0;
  auto touched = [&read](size_t n) {
    std::vector<uint8_t> block(n, 1);
    read += block[n / 2];
    return block;
  };
  for (const Case& c : cases) {
    size_t before = 0, after = 0;
    // A thread of its own: a fresh arena, as a worker's.
    std::thread([&] {
      (void)touched(c.first);
      before = resident_bytes();
      std::vector<std::vector<uint8_t> > blocks;
      blocks.reserve(static_cast<size_t>(c.count));
      for (int k = 0; k < c.count; ++k) blocks.push_back(touched(c.then));
      blocks.clear();
      after = resident_bytes();
    }).join();
    EXPECT_LT(after, before + 4 * kMiB) << c.what << ": " << before << " -> " << after;
  }
  set_resident_limit(0);
  EXPECT_EQ(read, 2u + 8u + 10u);
#endif
}

TEST(MappedFile, WorkInStepsStaysNearTheLimit) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 128 * kMiB;
  const size_t step = 4 * kMiB;
  auto file = MappedFile::scratch("", size);
  ASSERT_TRUE(file);
  release_mapped_pages();
  const size_t limit = resident_bytes() + 16 * kMiB;
  set_resident_limit(limit);
  size_t highest = 0;
  for (size_t at = 0; at < size; at += step) {
    std::memset(file->data() + at, 1, step);
    highest = std::max(highest, resident_bytes());
    limit_resident(step);
  }
  set_resident_limit(0);
  // One step beyond the limit at most, with room for the odd large page.
  EXPECT_LT(highest, limit + step + 4 * kMiB);
  EXPECT_EQ(pages_holding(*file, size, 1), size / 4096);
}

// The limit works from the engine's own count of the mapped bytes touched,
// with the rest of the process as it was at the last release.
TEST(MappedFile, TheCountOfTouchedBytesDecidesTheRelease) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const size_t size = 64 * kMiB;
  auto file = MappedFile::scratch("", size);
  ASSERT_TRUE(file);
  set_resident_limit(0);
  limit_resident(size);  // no limit: nothing is counted
  EXPECT_EQ(counted_mapped_bytes(), 0u);

  release_mapped_pages();
  set_resident_limit(resident_bytes() + 32 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 0u);
  struct Step {
    size_t touched;
    size_t counted_after;  // 0: released
  };
  const Step steps[] = {{8 * kMiB, 8 * kMiB},
                        {16 * kMiB, 24 * kMiB},
                        {4 * kMiB, 28 * kMiB},
                        {16 * kMiB, 0},
                        {2 * kMiB, 2 * kMiB}};
  size_t at = 0;
  for (const Step& s : steps) {
    std::memset(file->data() + at, 3, s.touched);
    at += s.touched;
    const size_t before = resident_bytes();
    limit_resident(s.touched);
    EXPECT_EQ(counted_mapped_bytes(), s.counted_after) << "after " << at / kMiB << " MiB";
    // A release gives the touched pages back.
    if (s.counted_after == 0) {
      EXPECT_LT(resident_bytes() + 24 * kMiB, before);
    }
  }
  // An explicit release starts the count again.
  limit_resident(kMiB);
  release_mapped_pages();
  EXPECT_EQ(counted_mapped_bytes(), 0u);
  set_resident_limit(0);
  EXPECT_EQ(pages_holding(*file, at, 3), at / 4096);
}

// The count runs ahead of the pages really mapped (a write through the
// file maps none, a page read twice is counted twice). Past the limit by the
// count alone, with the resident set within it, the resident set becomes the
// count's base instead of a release; past it for real, the pages go.
TEST(MappedFile, ACountAheadOfThePagesMappedTakesANewBaseInsteadOfARelease) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 64 * kMiB);
  ASSERT_TRUE(file);
  release_mapped_pages();
  set_resident_limit(resident_bytes() + 32 * kMiB);
  std::memset(file->data(), 7, 8 * kMiB);
  limit_resident(8 * kMiB);
  const size_t mapped = resident_bytes();
  limit_resident(48 * kMiB);  // counted, never touched
  EXPECT_EQ(counted_mapped_bytes(), 0u) << "a new base";
  EXPECT_GT(resident_bytes() + 2 * kMiB, mapped) << "no release: the pages stay";
  std::memset(file->data() + 8 * kMiB, 7, 8 * kMiB);
  limit_resident(8 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 8 * kMiB) << "counted from the new base";
  std::memset(file->data() + 16 * kMiB, 7, 24 * kMiB);
  const size_t before = resident_bytes();
  limit_resident(24 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 0u);
  EXPECT_LT(resident_bytes() + 24 * kMiB, before) << "past the limit for real: released";
  set_resident_limit(0);
  EXPECT_EQ(pages_holding(*file, 40 * kMiB, 7), 40 * kMiB / 4096);
}

// Makes `call` fail with `error` in this process from now on, as an older
// kernel or a seccomp filter does.
bool refuse_system_call(long call, int error) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Where the release cannot give several mappings back in one call (no
// process_madvise, or no MADV_DONTNEED there, no pidfd_open, or a filter
// refusing them), it gives them back one by one: the pages leave the
// process all the same and keep what was written.
TEST(MappedFile, AReleaseWithoutProcessMadviseGivesThePagesBackOneByOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (const pid_t probe = fork(); probe == 0) {
    _exit(refuse_system_call(SYS_process_madvise, ENOSYS) ? 0 : 3);
  } else {
    int status = 0;
    waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no seccomp filters here";
  }
  const struct {
    const char* what;
    long call;
    int error;
  } cases[] = {
      {"process_madvise missing", SYS_process_madvise, ENOSYS},
      {"process_madvise refused", SYS_process_madvise, EPERM},
      {"MADV_DONTNEED not taken there", SYS_process_madvise, EINVAL},
      {"pidfd_open missing", SYS_pidfd_open, ENOSYS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In a process of its own: the filter stays for the process's life.
    EXPECT_EXIT(
        {
          if (!refuse_system_call(c.call, c.error)) _exit(3);
          TempDir dir;
          ScopedCwd cwd(dir.path());
          std::vector<MappedFile> files;
          for (int k = 0; k < 11; ++k) {  // more than one call takes
            auto file = MappedFile::scratch("", 4 * kMiB);
            if (!file) _exit(4);
            std::memset(file->data(), 20 + k, 4 * kMiB);
            files.push_back(std::move(*file));
          }
          const size_t before = resident_bytes();
          release_mapped_pages();
          if (resident_bytes() + 36 * kMiB > before) _exit(5);
          for (int k = 0; k < 11; ++k)
            if (pages_holding(files[static_cast<size_t>(k)], 4 * kMiB, 20 + k) != kMiB / 1024)
              _exit(6);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Threads that reach the limit while the pages are being given back share
// the release and all go on; a mapping dropped meanwhile waits for the
// release to end. No thread gets more than a step ahead of the limit.
TEST(MappedFile, ThreadsAtTheLimitAtOnceShareTheReleaseAndAllGoOn) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  constexpr int kThreads = 8;
  constexpr size_t kSize = 16 * kMiB;
  constexpr size_t kStep = kMiB;
  std::vector<MappedFile> files;
  for (int t = 0; t < kThreads; ++t) {
    auto file = MappedFile::scratch("", kSize);
    ASSERT_TRUE(file);
    files.push_back(std::move(*file));
  }
  release_mapped_pages();
  const size_t limit = resident_bytes() + 24 * kMiB;
  set_resident_limit(limit);
  std::atomic<size_t> highest{0};
  std::atomic<bool> done{false};
  // Below the size kept for use again: each one is unmapped when dropped.
  std::thread churn([&] {
    while (!done) {
      auto file = MappedFile::scratch("", 3 * kMiB);
      if (file) file->data()[0] = 1;
    }
  });
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 1; round <= 4; ++round)
        for (size_t at = 0; at < kSize; at += kStep) {
          const ResidentStep counted(kStep);
          std::memset(files[static_cast<size_t>(t)].data() + at, t * 4 + round, kStep);
          size_t now = resident_bytes(), seen = highest.load();
          while (now > seen && !highest.compare_exchange_weak(seen, now)) {
          }
        }
    });
  for (auto& t : threads) t.join();
  done = true;
  churn.join();
  set_resident_limit(0);
  EXPECT_LT(highest.load(), limit + kThreads * kStep + 8 * kMiB);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(pages_holding(files[static_cast<size_t>(t)], kSize, t * 4 + 4), kSize / 4096) << t;
}

// Two writers of one file at once: one waits for the other, and the wait is
// counted for profiles; both writes arrive whole.
TEST(MappedFile, AWriterWaitingForAnotherOfTheSameFileIsCounted) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  constexpr size_t kHalf = 32 * kMiB;
  auto file = MappedFile::scratch("", 2 * kHalf);
  ASSERT_TRUE(file);
  const double before = wait_seconds().file_writers;
  std::vector<uint8_t> a(kHalf, 1), b(kHalf, 2);
  std::atomic<int> ready{0};
  auto writer = [&](size_t offset, const std::vector<uint8_t>& bytes) {
    ++ready;
    while (ready < 2) {
    }
    // Each writes its half many times over, so that their writes overlap.
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(file->write(offset, bytes.data(), bytes.size()));
  };
  std::thread first(writer, 0, std::cref(a));
  std::thread second(writer, kHalf, std::cref(b));
  first.join();
  second.join();
  EXPECT_GT(wait_seconds().file_writers, before);
  EXPECT_EQ(pages_holding(*file, kHalf, 1), kHalf / 4096);
  EXPECT_EQ(file->data()[kHalf], 2);
  EXPECT_EQ(file->data()[2 * kHalf - 1], 2);
}

// Memory besides mapped pages that comes later (a library loaded, a cache
// that may fill) leaves less room for them.
TEST(MappedFile, MemoryHeldBackLeavesLessRoomForMappedPages) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 32 * kMiB);
  ASSERT_TRUE(file);
  release_mapped_pages();
  set_resident_limit(resident_bytes() + 40 * kMiB);
  std::memset(file->data(), 2, 8 * kMiB);
  limit_resident(8 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 8 * kMiB);
  // 16 MiB of heap in use, and 16 MiB held back for a cache.
  std::vector<uint8_t> heap(16 * kMiB, 1);
  hold_back_resident(16 * kMiB);
  std::memset(file->data() + 8 * kMiB, 2, 4 * kMiB);
  limit_resident(4 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 0u) << "12 MiB counted and 32 MiB besides: past the limit";
  std::memset(file->data() + 12 * kMiB, 2, 4 * kMiB);
  limit_resident(4 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 4 * kMiB);
  set_resident_limit(0);
  EXPECT_EQ(heap[heap.size() - 1], 1);
}

// A release while steps are under way keeps their bytes counted: they go on
// touching their pages.
TEST(MappedFile, StepsUnderWayStayCountedAfterARelease) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 32 * kMiB);
  ASSERT_TRUE(file);
  release_mapped_pages();
  set_resident_limit(resident_bytes() + 24 * kMiB);
  {
    const ResidentStep first(8 * kMiB);
    EXPECT_EQ(counted_mapped_bytes(), 8 * kMiB);
    std::memset(file->data(), 5, 8 * kMiB);
    {
      const ResidentStep second(20 * kMiB);  // past the limit: a release
      EXPECT_EQ(counted_mapped_bytes(), 28 * kMiB);
    }
    release_mapped_pages();
    EXPECT_EQ(counted_mapped_bytes(), 8 * kMiB) << "the first step is still at work";
  }
  release_mapped_pages();
  EXPECT_EQ(counted_mapped_bytes(), 0u);
  set_resident_limit(0);
}

// Mapped pages the count never saw (a whole folio mapped by one fault, the
// pages faulted in around a read) still take the process past the limit: its
// resident set, with the steps under way still to come, decides then.
TEST(MappedFile, PagesTheCountMissesStillLeadToARelease) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 64 * kMiB);
  ASSERT_TRUE(file);
  struct Case {
    const char* what;
    size_t uncounted;  // mapped bytes touched without telling the count
    size_t step;       // then a step of this many bytes is counted
    bool under_way;    // the step is still to come (ResidentStep)
    bool released;
  };
  const Case cases[] = {
      {"a few uncounted pages", 4 * kMiB, kMiB, false, false},
      {"more than the limit uncounted", 40 * kMiB, kMiB, false, true},
      {"within the limit, the step done", 20 * kMiB, 4 * kMiB, false, false},
      {"the step still to come takes it past", 20 * kMiB, 16 * kMiB, true, true},
  };
  for (const Case& c : cases) {
    release_mapped_pages();
    set_resident_limit(resident_bytes() + 32 * kMiB);
    std::memset(file->data(), 6, c.uncounted);
    const size_t before = resident_bytes();
    if (c.under_way) {
      const ResidentStep step(c.step);
      EXPECT_EQ(counted_mapped_bytes(), c.step) << c.what << ": the step under way stays counted";
      EXPECT_EQ(resident_bytes() + c.uncounted / 2 < before, c.released) << c.what;
    } else {
      limit_resident(c.step);
      EXPECT_EQ(counted_mapped_bytes(), c.released ? 0 : c.step) << c.what;
      EXPECT_EQ(resident_bytes() + c.uncounted / 2 < before, c.released) << c.what;
    }
    set_resident_limit(0);
  }
  EXPECT_EQ(pages_holding(*file, 40 * kMiB, 6), 40 * kMiB / 4096);
}

TEST(MappedFile, HeapHeldForAWhileCountsWhileItIsHeld) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto file = MappedFile::scratch("", 32 * kMiB);
  ASSERT_TRUE(file);
  release_mapped_pages();
  set_resident_limit(resident_bytes() + 24 * kMiB);
  {
    const HeldMemory held(16 * kMiB);
    std::memset(file->data(), 4, 12 * kMiB);
    const size_t before = resident_bytes();
    limit_resident(12 * kMiB);
    EXPECT_EQ(counted_mapped_bytes(), 0u) << "12 MiB mapped and 16 MiB held: past the limit";
    EXPECT_LT(resident_bytes() + 8 * kMiB, before) << "released, the held heap counted";
  }
  std::memset(file->data(), 4, 12 * kMiB);
  limit_resident(12 * kMiB);
  EXPECT_EQ(counted_mapped_bytes(), 12 * kMiB) << "the held memory is given back";
  set_resident_limit(0);
}

}  // namespace
}  // namespace vorn
