/*
 * Cuts a range of rows into contiguous blocks, runs each on its own thread and returns once they
 * have finished. The first exception caught is thrown again on the calling thread.
 */
#include "host/parallel.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::host {

namespace {

// Below this many cells a job is not worth a thread.
constexpr size_t kCellsPerThread = size_t{1} << 20;
constexpr unsigned kMaxThreads = 16;

}  // namespace

void for_row_blocks(int32_t rows, size_t cells_per_row,
                    const std::function<void(int32_t first, int32_t end)>& body) {
  if (rows <= 0) return;
  size_t cells = static_cast<size_t>(rows) * std::max<size_t>(cells_per_row, 1);
  unsigned hw = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxThreads));
  // 3,000,000 cells give 3,000,000 / 1,048,576 + 1 = 3 threads, unless rows or hardware threads
  // are fewer.
  auto threads = static_cast<unsigned>(
      std::min<size_t>({hw, static_cast<size_t>(rows), cells / kCellsPerThread + 1}));
  if (threads <= 1) {
    body(0, rows);
    return;
  }
  std::vector<std::thread> pool;
  std::exception_ptr failure;
  std::mutex failure_lock;
  // Rounded up so that no row is left over: 10 rows on 4 threads make blocks of 3, 3, 3 and 1.
  int32_t step = (rows + static_cast<int32_t>(threads) - 1) / static_cast<int32_t>(threads);
  for (int32_t first = 0; first < rows; first += step) {
    int32_t end = std::min(rows, first + step);
    pool.emplace_back([&, first, end] {
      // An exception leaving a thread's function would end the program.
      try {
        body(first, end);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorn::host
