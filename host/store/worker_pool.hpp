#pragma once
// Threads kept for the whole run, so that each parallel operation does not
// start its own. run() hands out the calls body(0) .. body(count - 1) to the
// pool's threads and to the calling thread, which takes part until none is
// left and then waits for the others; so calls from many threads at once,
// and from inside a body, always finish.
#include <cstddef>
#include <functional>
#include <memory>

namespace vorn::host {

class WorkerPool {
 public:
  // A pool of `threads` threads besides the callers' own.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The engine's pool: worker_threads() - 1 threads, made at the first call.
  static WorkerPool& shared();

  // Runs every body(k); the first exception any call throws is rethrown here
  // once all calls have ended.
  void run(size_t count, const std::function<void(size_t)>& body);

  unsigned threads() const;
  // Seconds the pool's threads have spent so far, all together, waiting for
  // work: for profiles.
  double idle_seconds() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorn::host
