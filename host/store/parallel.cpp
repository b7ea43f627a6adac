#include "host/store/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/store/mapped_file.hpp"

namespace vorn::host {

namespace {

// Below this many cells a job is not worth a thread.
constexpr size_t kCellsPerThread = size_t{1} << 20;
constexpr unsigned kMaxThreads = 16;
// Each thread's rows go to the body in steps of about this many cells; between
// steps the process is held to its memory limit and progress is reported.
constexpr size_t kCellsPerStep = size_t{1} << 20;

// Runs body over [first, end) in steps, reporting the rows done.
void run_in_steps(int32_t first, int32_t end, int32_t rows, size_t cells_per_row,
                  std::atomic<int64_t>& done, const std::function<void(int32_t, int32_t)>& body,
                  const Progress& progress) {
  const auto step = static_cast<int32_t>(std::clamp<size_t>(
      kCellsPerStep / std::max<size_t>(cells_per_row, 1), 1, static_cast<size_t>(rows)));
  for (int32_t at = first; at < end; at += step) {
    const int32_t stop = std::min(end, at + step);
    body(at, stop);
    limit_resident();
    if (progress.silent()) continue;
    const int64_t now = done += stop - at;
    progress(static_cast<double>(now) / rows);
  }
}

thread_local unsigned t_share = 0;  // 0: no share set

}  // namespace

unsigned thread_limit() {
  const unsigned hw = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxThreads));
  return t_share == 0 ? hw : std::min(hw, t_share);
}

ThreadShare::ThreadShare(unsigned threads) : previous_(t_share) { t_share = std::max(1u, threads); }

ThreadShare::~ThreadShare() { t_share = previous_; }

void for_row_blocks(int32_t rows, size_t cells_per_row,
                    const std::function<void(int32_t first, int32_t end)>& body,
                    const Progress& progress) {
  if (rows <= 0) return;
  std::atomic<int64_t> done{0};
  size_t cells = static_cast<size_t>(rows) * std::max<size_t>(cells_per_row, 1);
  const unsigned hw = thread_limit();
  auto threads = static_cast<unsigned>(
      std::min<size_t>({hw, static_cast<size_t>(rows), cells / kCellsPerThread + 1}));
  if (threads <= 1) {
    run_in_steps(0, rows, rows, cells_per_row, done, body, progress);
    return;
  }
  std::vector<std::thread> pool;
  std::exception_ptr failure;
  std::mutex failure_lock;
  int32_t step = (rows + static_cast<int32_t>(threads) - 1) / static_cast<int32_t>(threads);
  for (int32_t first = 0; first < rows; first += step) {
    int32_t end = std::min(rows, first + step);
    pool.emplace_back([&, first, end] {
      try {
        run_in_steps(first, end, rows, cells_per_row, done, body, progress);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

void for_each_index(size_t count, const std::function<void(size_t index)>& body) {
  if (count == 0) return;
  const unsigned hw = thread_limit();
  const auto threads = static_cast<unsigned>(std::min<size_t>(hw, count));
  if (threads <= 1) {
    for (size_t n = 0; n < count; ++n) body(n);
    return;
  }
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t n = next++; n < count; n = next++) {
        try {
          body(n);
        } catch (...) {
          std::lock_guard<std::mutex> hold(failure_lock);
          if (!failure) failure = std::current_exception();
        }
      }
    });
  }
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorn::host
