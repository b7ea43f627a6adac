// The engine's threads: one pool for the run, every call handed out once,
// nested and concurrent use, failures.
#include "host/store/worker_pool.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/store/parallel.hpp"

namespace vorn::host {
namespace {

TEST(WorkerPool, EveryCallRunsOnce) {
  struct Case {
    unsigned threads;
    size_t count;
  };
  const Case cases[] = {{0, 0}, {0, 5}, {1, 1}, {1, 2}, {3, 2}, {3, 17}, {7, 1000}};
  for (const Case& c : cases) {
    WorkerPool pool(c.threads);
    EXPECT_EQ(pool.threads(), c.threads);
    std::vector<std::atomic<int>> calls(c.count);
    pool.run(c.count, [&](size_t k) { ++calls[k]; });
    size_t wrong = 0;
    for (auto& n : calls) wrong += n.load() != 1;
    EXPECT_EQ(wrong, 0u) << c.threads << " threads, " << c.count << " calls";
  }
}

TEST(WorkerPool, NestedAndConcurrentRunsFinish) {
  WorkerPool pool(2);
  std::atomic<size_t> inner{0};
  auto outer = [&] { pool.run(4, [&](size_t) { pool.run(5, [&](size_t) { ++inner; }); }); };
  std::vector<std::thread> callers;
  callers.reserve(3);
  for (int t = 0; t < 3; ++t) callers.emplace_back(outer);
  for (auto& t : callers) t.join();
  EXPECT_EQ(inner.load(), 3u * 4 * 5);
}

// The time its threads wait for work is counted, for profiles.
TEST(WorkerPool, CountsTheTimeItsThreadsWaitForWork) {
  const auto made = std::chrono::steady_clock::now();
  WorkerPool pool(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::atomic<int> calls{0};
  pool.run(4, [&](size_t) {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  EXPECT_EQ(calls.load(), 4);
  EXPECT_GE(pool.idle_seconds(), 0.025) << "at least one thread waited from the start";
  // Two threads wait at most as long as they have been there, each.
  const double lifetime =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
  EXPECT_LE(pool.idle_seconds(), 2 * lifetime);
}

TEST(WorkerPool, AFailureComesBackAfterEveryCallHasRun) {
  WorkerPool pool(3);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.run(20,
                        [&](size_t k) {
                          ++ran;
                          if (k == 4 || k == 11)
                            throw std::runtime_error("cell " + std::to_string(k));
                        }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 20);
  // The pool is still whole.
  std::atomic<int> again{0};
  pool.run(8, [&](size_t) { ++again; });
  EXPECT_EQ(again.load(), 8);
}

TEST(WorkerPool, TheEngineKeepsOnePoolSizedByItsCpus) {
  std::mutex m;
  std::set<pid_t> threads;
  for (int n = 0; n < 20; ++n) {
    for_each_index(64, [&](size_t) {
      std::lock_guard<std::mutex> hold(m);
      threads.insert(gettid());
    });
    for_row_blocks(4096, 4096, [&](int32_t, int32_t) {
      std::lock_guard<std::mutex> hold(m);
      threads.insert(gettid());
    });
  }
  EXPECT_LE(threads.size(), worker_threads());
  EXPECT_EQ(WorkerPool::shared().threads() + 1, worker_threads());
  EXPECT_GE(worker_threads(), 1u);
  EXPECT_LE(worker_threads(), 16u);
}

// A command alone works in steps of about a megabyte of cells; one that
// shares the cores with others at once in steps a quarter that size, so that
// the steps under way of many commands fit the memory limit together.
TEST(WorkerPool, RowBlocksOfACommandSharingTheCoresComeInSmallerSteps) {
  constexpr size_t kWidth = size_t{1} << 16;
  struct Case {
    unsigned share;  // 0: none
    int32_t largest;
  };
  for (const Case c : {Case{0, 16}, Case{1, 4}, Case{2, 4}}) {
    std::optional<ThreadShare> share;
    if (c.share > 0) share.emplace(c.share);
    std::atomic<int32_t> largest{0};
    std::atomic<int32_t> covered{0};
    for_row_blocks(256, kWidth, [&](int32_t first, int32_t end) {
      covered += end - first;
      int32_t seen = largest.load();
      while (end - first > seen && !largest.compare_exchange_weak(seen, end - first)) {
      }
    });
    EXPECT_EQ(covered.load(), 256) << c.share;
    EXPECT_EQ(largest.load(), c.largest) << c.share;
  }
}

TEST(WorkerPool, RowBlocksCoverEveryRowOnce) {
  for (int32_t rows : {1, 7, 300, 5000}) {
    std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
    for_row_blocks(rows, 3000, [&](int32_t first, int32_t end) {
      for (int32_t i = first; i < end; ++i) ++seen[static_cast<size_t>(i)];
    });
    size_t wrong = 0;
    for (auto& n : seen) wrong += n.load() != 1;
    EXPECT_EQ(wrong, 0u) << rows << " rows";
  }
}

}  // namespace
}  // namespace vorn::host
