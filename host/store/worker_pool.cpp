#include "host/store/worker_pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

struct Job {
  const std::function<void(size_t)>* body = nullptr;
  size_t count = 0;
  size_t next = 0;      // the next call to hand out
  size_t finished = 0;  // calls that have ended
  std::exception_ptr failure;
  std::condition_variable done;
};

}  // namespace

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable work;
  std::deque<Job*> jobs;  // those with calls left to hand out
  std::vector<std::thread> threads;
  bool stopping = false;
  std::atomic<int64_t> idle_ns{0};

  // Runs call `k` of `job` (the lock held on entry and on return).
  void call(Job& job, size_t k, std::unique_lock<std::mutex>& hold) {
    hold.unlock();
    std::exception_ptr failure;
    try {
      (*job.body)(k);
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    if (failure && !job.failure) job.failure = failure;
    if (++job.finished == job.count) job.done.notify_all();
  }

  // The next call of `job`, taking it off the queue when it is the last.
  size_t take(Job& job) {
    const size_t k = job.next++;
    if (job.next == job.count) {
      for (auto it = jobs.begin(); it != jobs.end(); ++it)
        if (*it == &job) {
          jobs.erase(it);
          break;
        }
    }
    return k;
  }

  void serve() {
    std::unique_lock<std::mutex> hold(mutex);
    for (;;) {
      if (!stopping && jobs.empty()) {
        const auto start = std::chrono::steady_clock::now();
        work.wait(hold, [this] { return stopping || !jobs.empty(); });
        idle_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
      }
      if (stopping) return;
      Job& job = *jobs.front();
      call(job, take(job), hold);
    }
  }
};

WorkerPool::WorkerPool(unsigned threads) : state_(std::make_unique<State>()) {
  for (unsigned t = 0; t < threads; ++t)
    state_->threads.emplace_back([s = state_.get()] { s->serve(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->stopping = true;
  }
  state_->work.notify_all();
  for (auto& t : state_->threads) t.join();
}

WorkerPool& WorkerPool::shared() {
  // Never destroyed: its threads wait for work until the process ends.
  static WorkerPool* pool = new WorkerPool(worker_threads() - 1);
  return *pool;
}

unsigned WorkerPool::threads() const { return static_cast<unsigned>(state_->threads.size()); }

double WorkerPool::idle_seconds() const {
  return static_cast<double>(state_->idle_ns.load()) * 1e-9;
}

void WorkerPool::run(size_t count, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  Job job;
  job.body = &body;
  job.count = count;
  std::unique_lock<std::mutex> hold(state_->mutex);
  if (count > 1 && !state_->threads.empty()) {
    state_->jobs.push_back(&job);
    if (count == 2)
      state_->work.notify_one();
    else
      state_->work.notify_all();
  }
  // The caller's share: whatever no pool thread has taken.
  while (job.next < job.count) {
    const size_t k = count > 1 && !state_->threads.empty() ? state_->take(job) : job.next++;
    state_->call(job, k, hold);
  }
  job.done.wait(hold, [&] { return job.finished == job.count; });
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace vorn::host
