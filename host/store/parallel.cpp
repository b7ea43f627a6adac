#include "host/store/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "host/script/stop_request.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/worker_pool.hpp"
#include "platform/cpus.hpp"

namespace vorn::host {

namespace {

// Below this many cells a job is not worth a thread.
constexpr size_t kCellsPerThread = size_t{1} << 20;
constexpr unsigned kMaxThreads = 16;
// Each thread's rows go to the body in steps of about this many cells; between
// steps the process is held to its memory limit and progress is reported.
constexpr size_t kCellsPerStep = size_t{1} << 20;
// The same for a command that shares the cores with others at once: with
// many of them, the bytes their steps under way count take up the room the
// memory limit leaves, and every step past it waits for a release.
constexpr size_t kCellsPerSharedStep = size_t{1} << 18;

// Runs body over [first, end) in steps of about `step_cells` cells,
// reporting the rows done.
void run_in_steps(int32_t first, int32_t end, int32_t rows, size_t cells_per_row, size_t step_cells,
                  size_t touched_per_cell, std::atomic<int64_t>& done,
                  const std::function<void(int32_t, int32_t)>& body, const Progress& progress) {
  const auto step = static_cast<int32_t>(std::clamp<size_t>(
      step_cells / std::max<size_t>(cells_per_row, 1), 1, static_cast<size_t>(rows)));
  for (int32_t at = first; at < end; at += step) {
    // A stop asked for ends the operation between bands.
    throw_if_stop_requested();
    const int32_t stop = std::min(end, at + step);
    // Counted before the step, so that the pages it is about to touch are
    // within the limit while it works: a cell written and up to two read for
    // each (a clip reads the source and the mask, a halving resample two
    // source rows per row).
    const ResidentStep counted(touched_per_cell * static_cast<size_t>(stop - at) * cells_per_row);
    body(at, stop);
    if (progress.silent()) continue;
    const int64_t now = done += stop - at;
    progress(static_cast<double>(now) / rows);
  }
}

thread_local unsigned t_share = 0;  // 0: no share set

// A thread's buffer for one band of for_row_writes. A band is about a
// megabyte; each thread keeps its buffers, so that they are not fresh memory
// each time, one per level of nesting (a body may itself write rows).
class BandBuffer {
 public:
  explicit BandBuffer(size_t count) {
    if (buffers_.size() <= depth_) buffers_.resize(depth_ + 1);
    auto& buffer = buffers_[depth_++];
    if (buffer.size() < count) buffer.resize(count);
    data_ = buffer.data();
  }
  ~BandBuffer() { --depth_; }
  BandBuffer(const BandBuffer&) = delete;
  BandBuffer& operator=(const BandBuffer&) = delete;
  uint8_t* data() const { return data_; }

 private:
  static thread_local std::vector<std::vector<uint8_t>> buffers_;
  static thread_local size_t depth_;
  uint8_t* data_ = nullptr;
};

thread_local std::vector<std::vector<uint8_t>> BandBuffer::buffers_;
thread_local size_t BandBuffer::depth_ = 0;

// for_row_blocks with `touched_per_cell` bytes of mapped pages counted for
// each cell of a band.
void row_blocks(int32_t rows, size_t cells_per_row, size_t touched_per_cell,
                const std::function<void(int32_t first, int32_t end)>& body,
                const Progress& progress) {
  if (rows <= 0) return;
  std::atomic<int64_t> done{0};
  size_t cells = static_cast<size_t>(rows) * std::max<size_t>(cells_per_row, 1);
  auto threads = static_cast<unsigned>(
      std::min<size_t>({thread_limit(), static_cast<size_t>(rows), cells / kCellsPerThread + 1}));
  const size_t step_cells = t_share == 0 ? kCellsPerStep : kCellsPerSharedStep;
  if (threads <= 1) {
    run_in_steps(0, rows, rows, cells_per_row, step_cells, touched_per_cell, done, body, progress);
    return;
  }
  const int32_t step = (rows + static_cast<int32_t>(threads) - 1) / static_cast<int32_t>(threads);
  const auto parts = static_cast<size_t>((rows + step - 1) / step);
  WorkerPool::shared().run(parts, [&](size_t part) {
    const int32_t first = static_cast<int32_t>(part) * step;
    run_in_steps(first, std::min(rows, first + step), rows, cells_per_row, step_cells,
                 touched_per_cell, done, body, progress);
  });
}

}  // namespace

unsigned thread_limit() {
  const unsigned hw = worker_threads();
  return t_share == 0 ? hw : std::min(hw, t_share);
}

ThreadShare::ThreadShare(unsigned threads) : previous_(t_share) { t_share = std::max(1u, threads); }

ThreadShare::~ThreadShare() { t_share = previous_; }

void for_row_blocks(int32_t rows, size_t cells_per_row,
                    const std::function<void(int32_t first, int32_t end)>& body,
                    const Progress& progress) {
  row_blocks(rows, cells_per_row, 3, body, progress);
}

void for_row_writes(CellStore& out, int32_t rows, size_t width,
                    const std::function<void(int32_t first, int32_t end, uint8_t* cells)>& body,
                    const Progress& progress) {
  if (rows <= 0) return;
  if (!out.writes_through_file()) {
    uint8_t* cells = out.data();
    for_row_blocks(
        rows, width,
        [&](int32_t first, int32_t end) {
          body(first, end, cells + static_cast<size_t>(first) * width);
        },
        progress);
    return;
  }
  // Each band counts the cells it reads; its buffer is heap, held while
  // in use.
  row_blocks(
      rows, width, 2,
      [&](int32_t first, int32_t end) {
        const size_t count = static_cast<size_t>(end - first) * width;
        const HeldMemory held(count);
        BandBuffer band(count);
        body(first, end, band.data());
        out.write(static_cast<size_t>(first) * width, band.data(), count);
      },
      progress);
}

void for_each_index(size_t count, const std::function<void(size_t index)>& body) {
  if (count == 0) return;
  // Every call runs, as many at once as the thread's share allows; the
  // first failure is rethrown when all have ended.
  const auto lanes = static_cast<unsigned>(std::min<size_t>(thread_limit(), count));
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto lane = [&](size_t) {
    for (size_t n = next++; n < count; n = next++) {
      try {
        throw_if_stop_requested();
        body(n);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  if (lanes <= 1)
    lane(0);
  else
    WorkerPool::shared().run(lanes, lane);
  if (failure) std::rethrow_exception(failure);
}

unsigned worker_threads() {
  static const unsigned threads = std::clamp(usable_cpus(), 1u, kMaxThreads);
  return threads;
}

}  // namespace vorn::host
