#pragma once
// Splits the rows of a raster operation across threads. Small jobs run on the
// calling thread; `body(first, end)` must only write rows in [first, end),
// and give the same cells however the rows are split. Each thread's rows go
// to `body` in bands of about a megabyte of cells (`cells_per_row` per row);
// after each band the process is held to its memory limit and, with a
// progress that is not silent, the share of rows done is reported.
//
// The threads are one pool for the whole run, made at the first use and
// sized from the CPUs the process may use (at most 16). A body may
// itself split work: the calling thread always takes part, so nested and
// concurrent calls never wait on each other.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/script/progress.hpp"
#include "host/store/cell_store.hpp"

namespace vorn::host {

// Threads a raster operation of the calling thread may use: worker_threads(),
// or the thread's share of them.
unsigned thread_limit();

// While it lives, the calling thread's raster operations use at most
// `threads` threads: commands running at once share the cores.
class ThreadShare {
 public:
  explicit ThreadShare(unsigned threads);
  ~ThreadShare();
  ThreadShare(const ThreadShare&) = delete;
  ThreadShare& operator=(const ThreadShare&) = delete;

 private:
  unsigned previous_;
};

void for_row_blocks(int32_t rows, size_t cells_per_row,
                    const std::function<void(int32_t first, int32_t end)>& body,
                    const Progress& progress = Progress());

// for_row_blocks for a body that sets every cell of its rows of `out` and
// reads none of them back: body(first, end, cells) writes rows [first, end),
// `width` cells each, row `first` at `cells`. Where `out`'s cells are in a
// scratch file, `cells` is a buffer of the thread's, written to the file
// after each band (CellStore::write): making the result faults no fresh
// page into the process, so it costs neither the faults nor releases of
// those pages later. Elsewhere `cells` points into `out`.
void for_row_writes(CellStore& out, int32_t rows, size_t width,
                    const std::function<void(int32_t first, int32_t end, uint8_t* cells)>& body,
                    const Progress& progress = Progress());

// Runs body(0) .. body(count - 1), several at once on up to thread_limit()
// threads; each call must be independent of the others.
void for_each_index(size_t count, const std::function<void(size_t index)>& body);

// The threads of the run's pool, the calling one included: the CPUs the
// process may use, at most 16.
unsigned worker_threads();

}  // namespace vorn::host
