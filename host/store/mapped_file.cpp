#include "host/store/mapped_file.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/path.hpp"

namespace vorn {

struct MappedFile::Region {
  int fd = -1;
  uint8_t* base = nullptr;
  size_t size = 0;
  bool writable = false;
  bool unnamed = false;   // a scratch file not yet published
  bool linkable = false;  // one that can be published
  bool blank = false;     // a new scratch file, not yet written: all zero
  std::string dir;        // host directory of a scratch file
  std::mutex writing;     // one write() at a time
};

namespace {

// Scratch files from this size on are closed by a thread of their own.
constexpr size_t kCloseLaterBytes = size_t{4} << 20;
// Dropped scratch files from this size on are kept for use again, up to a
// total of kPoolBytes.
constexpr size_t kPoolMinBytes = size_t{4} << 20;
constexpr size_t kPoolBytes = size_t{512} << 20;
// Writes through a scratch file go in pieces of at most this size: the
// system caches each piece as one folio, and a later fault through the
// mapping maps the whole folio it lands in, so larger pieces would bring far
// more into the process than the work touches (and counts); this is what a
// fault maps around itself anyway.
constexpr size_t kWritePiece = size_t{64} << 10;

// A writable region over `fd`'s mapping at `base`.
std::unique_ptr<MappedFile::Region> writable_region(int fd, uint8_t* base, size_t size) {
  auto r = std::make_unique<MappedFile::Region>();
  r->fd = fd;
  r->base = base;
  r->size = size;
  r->writable = true;
  return r;
}

// The bytes of a write from `at` to at most `end` that keep each piece within
// one aligned kWritePiece of the file: an unaligned piece leaves the cache
// small folios, which cost more to make and about twice as much to free.
size_t piece_at(size_t at, size_t end) {
  return std::min(end - at, kWritePiece - at % kWritePiece);
}
// A release for the resident set alone needs at least this many bytes more
// than after the last one: below that it would give back too little to pay.
constexpr size_t kReleaseGainBytes = size_t{8} << 20;
// Heap blocks from this size on are mapped on their own, and an arena keeps
// at most this much freed heap.
constexpr size_t kHeapThresholdBytes = size_t{2} << 20;

// A release gives back this many mappings in one call where it can.
constexpr size_t kRegionsPerCall = 8;

// A descriptor of this process for process_madvise, or -1.
int own_pidfd() {
  static const int fd = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  return fd;
}

// Drops the pages of up to kRegionsPerCall mappings from the process. Each
// madvise that drops pages interrupts every other core running one of the
// threads, to flush its view of them; process_madvise on the process's own
// memory does that once for all the mappings it is given. Kernels that do
// not take MADV_DONTNEED there get one madvise per mapping.
void give_back_batch(MappedFile::Region* const* regions, size_t count) {
  static std::atomic<bool> batched{own_pidfd() >= 0};
  iovec parts[kRegionsPerCall];
  size_t n = 0;
  for (size_t k = 0; k < count && n < kRegionsPerCall; ++k)
    if (regions[k]->base != nullptr) parts[n++] = {regions[k]->base, regions[k]->size};
  size_t first = 0;
  while (first < n && batched.load(std::memory_order_relaxed)) {
    const long done =
        ::syscall(SYS_process_madvise, own_pidfd(), parts + first, n - first, MADV_DONTNEED, 0u);
    if (done < 0) {
      if (errno != EINTR && errno != EAGAIN) batched.store(false, std::memory_order_relaxed);
      break;
    }
    // It may stop short (a call takes at most about 2 GB): on from the first
    // mapping not done, and one by one if not even the first was.
    const size_t from = first;
    for (auto left = static_cast<size_t>(done); first < n && left >= parts[first].iov_len;)
      left -= parts[first++].iov_len;
    if (first == from) break;
  }
  for (size_t k = first; k < n; ++k) madvise(parts[k].iov_base, parts[k].iov_len, MADV_DONTNEED);
}

// Drops the pages of `count` mappings, kRegionsPerCall at a time. Shared
// file pages: the contents stay in the file's cache, dirty or not.
void give_back(MappedFile::Region* const* regions, size_t count) {
  for (size_t at = 0; at < count; at += kRegionsPerCall)
    give_back_batch(regions + at, std::min(kRegionsPerCall, count - at));
}

// Nanoseconds the threads have waited, for wait_seconds().
std::atomic<int64_t> g_limit_wait_ns{0};
std::atomic<int64_t> g_writer_wait_ns{0};

// Adds the time from its construction to its end to `total`.
class WaitClock {
 public:
  explicit WaitClock(std::atomic<int64_t>& total)
      : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~WaitClock() {
    total_ += std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now() - start_)
                  .count();
  }
  WaitClock(const WaitClock&) = delete;
  WaitClock& operator=(const WaitClock&) = delete;

 private:
  std::atomic<int64_t>& total_;
  std::chrono::steady_clock::time_point start_;
};

// Every live mapping, and the watcher that releases their pages.
class Registry {
 public:
  static Registry& get() {
    static Registry registry;
    return registry;
  }

  void add(MappedFile::Region* region) {
    std::lock_guard<std::mutex> hold(mutex_);
    regions_.insert(region);
  }
  void remove(MappedFile::Region* region) {
    std::unique_lock<std::mutex> hold(mutex_);
    // A release under way may hold it still: it is unmapped once this returns.
    wait_for_release(hold);
    regions_.erase(region);
  }
  void release_all() {
    std::unique_lock<std::mutex> hold(mutex_);
    wait_for_release(hold);
    release_locked();
  }
  // Counts `touched` bytes of mapped pages and, past the limit, releases them
  // all. The other threads that come meanwhile go on while the release is
  // under way; only one that would take the process past the limit for real
  // waits for it (and helps).
  void limit(size_t touched) {
    const size_t bytes = limit_.load(std::memory_order_relaxed);
    if (bytes == 0) return;
    const size_t now = touched_.fetch_add(touched, std::memory_order_relaxed) + touched;
    if (now + others_.load(std::memory_order_relaxed) <= bytes &&
        !past_by_resident(bytes, resident_bytes()))
      return;
    // While pages are being given back the count says little: the resident
    // set decides whether this thread must wait.
    if (releasing_.load(std::memory_order_acquire) && !past_for_real(bytes)) return;
    const WaitClock waited(g_limit_wait_ns);
    std::unique_lock<std::mutex> hold(mutex_);
    if (release_) {
      if (past_for_real(bytes)) take_part(std::shared_ptr<Release>(release_), hold);
      return;
    }
    // Another thread may have released them, or taken a new base, while this
    // one waited. The resident set is read once for both questions here.
    const size_t resident = resident_bytes();
    if (touched_.load(std::memory_order_relaxed) + others_.load(std::memory_order_relaxed) <=
            bytes &&
        !past_by_resident(bytes, resident))
      return;
    // The count is an upper bound: a step counts every byte it may touch,
    // and most work writes its result through the file and reads each source
    // page once, so it runs well ahead of the pages really mapped. Where the
    // resident set, with the steps under way still to come, the heap held
    // and the room held back, is within the limit, it becomes the count's
    // new base instead of a release: the steps under way would fault their
    // pages in again.
    const size_t in_steps = in_steps_.load(std::memory_order_relaxed);
    if (resident != 0 &&
        resident + in_steps + held_.load(std::memory_order_relaxed) + reserved_ <= bytes) {
      touched_.store(in_steps, std::memory_order_relaxed);
      others_.store(resident + reserved_, std::memory_order_relaxed);
      return;
    }
    // Every thread that must wait while the pages are given back takes some
    // of the mappings: one thread alone, with all the others waiting for it,
    // took a third of the run's time.
    auto release = std::make_shared<Release>();
    release->regions.assign(regions_.begin(), regions_.end());
    release_ = release;
    releasing_.store(true, std::memory_order_release);
    take_part(std::move(release), hold);
  }
  // True when the resident set, with the steps under way still to come, the
  // heap held and the room held back, is past `bytes`.
  bool past_for_real(size_t bytes) const {
    const size_t resident = resident_bytes();
    return resident == 0 || resident + in_steps_.load(std::memory_order_relaxed) +
                                    held_.load(std::memory_order_relaxed) + reserved_ >
                                bytes;
  }
  // The count sees only the bytes the work names. A fault maps the whole
  // cached folio it lands in, and the pages around a read, so the process can
  // hold well more than that: its resident set, with the steps under way
  // still to come, says so. Only worth a release when mapped pages make up
  // a good part of it.
  bool past_by_resident(size_t bytes, size_t resident) const {
    return resident + in_steps_.load(std::memory_order_relaxed) > bytes &&
           resident > after_release_.load(std::memory_order_relaxed) + kReleaseGainBytes;
  }
  // The process has grown by more than mapped pages (a library loaded) and
  // may grow by `reserved` bytes more (a cache).
  void hold_back(size_t reserved) {
    std::lock_guard<std::mutex> hold(mutex_);
    reserved_ += reserved;
    if (limit_.load(std::memory_order_relaxed) == 0) return;
    // The mapped pages in it are at most the ones counted.
    const size_t resident = resident_bytes();
    const size_t touched = touched_.load(std::memory_order_relaxed);
    const size_t others = (resident > touched ? resident - touched : 0) + reserved_;
    if (others > others_.load(std::memory_order_relaxed))
      others_.store(others, std::memory_order_relaxed);
  }
  size_t counted() const { return touched_.load(std::memory_order_relaxed); }
  // A step about to touch `bytes`: counted now, and again after any release
  // while it works.
  void begin_step(size_t bytes) {
    if (bytes == 0) return;
    in_steps_.fetch_add(bytes, std::memory_order_relaxed);
    limit(bytes);
  }
  void end_step(size_t bytes) { in_steps_.fetch_sub(bytes, std::memory_order_relaxed); }
  // Heap held for a while counts with the rest of the process (a release
  // reads it there again when it is in use).
  void hold(size_t bytes) {
    held_.fetch_add(bytes, std::memory_order_relaxed);
    others_.fetch_add(bytes, std::memory_order_relaxed);
  }
  void drop(size_t bytes) {
    held_.fetch_sub(bytes, std::memory_order_relaxed);
    others_.fetch_sub(std::min(bytes, others_.load(std::memory_order_relaxed)),
                      std::memory_order_relaxed);
  }
  // Keeps a dropped scratch file for use again; false when it is too small.
  bool pool_put(std::unique_ptr<MappedFile::Region>& region) {
    if (region->size < kPoolMinBytes || region->base == nullptr) return false;
    region->blank = false;  // it holds what its last user wrote
    std::vector<std::unique_ptr<MappedFile::Region>> evicted;
    {
      std::lock_guard<std::mutex> hold(pool_mutex_);
      pool_bytes_ += region->size;
      pool_.push_back(std::move(region));
      while (pool_bytes_ > kPoolBytes && !pool_.empty()) {
        pool_bytes_ -= pool_.front()->size;
        evicted.push_back(std::move(pool_.front()));
        pool_.pop_front();
      }
    }
    for (auto& r : evicted) discard(std::move(r));
    return true;
  }
  // The smallest kept scratch file in `dir` of at least `size` bytes (and
  // not more than twice that), or null.
  std::unique_ptr<MappedFile::Region> pool_take(const std::string& dir, size_t size) {
    std::lock_guard<std::mutex> hold(pool_mutex_);
    auto best = pool_.end();
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
      const auto& r = **it;
      if (r.dir != dir || r.size < size || r.size / 2 > size) continue;
      if (best == pool_.end() || r.size < (*best)->size) best = it;
    }
    if (best == pool_.end()) return nullptr;
    auto region = std::move(*best);
    pool_.erase(best);
    pool_bytes_ -= region->size;
    return region;
  }
  // Unmaps and closes a mapping that is no longer wanted.
  void discard(std::unique_ptr<MappedFile::Region> region) {
    remove(region.get());
    if (region->base != nullptr) munmap(region->base, region->size);
    if (region->fd < 0) return;
    // Closing the last handle on an unnamed file frees its cached pages and
    // disk blocks, which takes a while for a large one: a thread of its own
    // does that, so the command that erased the raster does not wait.
    if (region->writable && region->size >= kCloseLaterBytes)
      close_later(region->fd);
    else
      ::close(region->fd);
  }

  void close_later(int fd) {
    {
      std::lock_guard<std::mutex> hold(close_mutex_);
      to_close_.push_back(fd);
      if (!closer_.joinable()) closer_ = std::thread([this] { close_files(); });
    }
    close_wake_.notify_one();
  }
  void set_limit(size_t bytes) {
    std::unique_lock<std::mutex> hold(mutex_);
    wait_for_release(hold);
    if (bytes > 0) fix_heap_thresholds();
    limit_ = bytes;
    if (bytes == 0) reserved_ = 0;
    release_locked();
  }

  ~Registry() {
    {
      std::lock_guard<std::mutex> hold(close_mutex_);
      closing_done_ = true;
    }
    close_wake_.notify_all();
    if (closer_.joinable()) closer_.join();
  }

 private:
  Registry() = default;

  // The allocator otherwise raises its thresholds to the largest block freed
  // so far: after one band of a few megabytes, every thread's arena keeps
  // twice that of freed heap for good (130 MB over 15 threads), which no
  // release of mapped pages can give back. Fixed, blocks from 2 MB on are
  // mapped and unmapped on their own, and an arena gives back what it has
  // free beyond 2 MB.
  static void fix_heap_thresholds() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapThresholdBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapThresholdBytes));
#endif
  }
  // With no mapped page left in the process, what it holds besides them
  // (code, heap, GDAL's cache) is its resident set: read once per release.
  void release_locked() {
    const std::vector<MappedFile::Region*> all(regions_.begin(), regions_.end());
    give_back(all.data(), all.size());
    count_after_release();
  }
  // A release shared out between the threads that reach the limit while it
  // is under way.
  struct Release {
    std::vector<MappedFile::Region*> regions;
    std::atomic<size_t> next{0};  // the next mapping to hand out
    int working = 0;              // threads at it (under mutex_)
  };
  // Releases mappings of `release` until none is left, then waits for the
  // others at it; the last to end closes the count (`hold` locked on entry
  // and on return).
  void take_part(std::shared_ptr<Release> release, std::unique_lock<std::mutex>& hold) {
    ++release->working;
    hold.unlock();
    const size_t count = release->regions.size();
    for (size_t k = release->next.fetch_add(kRegionsPerCall); k < count;
         k = release->next.fetch_add(kRegionsPerCall))
      give_back(release->regions.data() + k, std::min(kRegionsPerCall, count - k));
    hold.lock();
    if (--release->working == 0) {
      count_after_release();
      release_.reset();
      releasing_.store(false, std::memory_order_release);
      released_.notify_all();
      return;
    }
    released_.wait(hold, [&] { return release_ != release; });
  }
  void wait_for_release(std::unique_lock<std::mutex>& hold) {
    released_.wait(hold, [this] { return !release_; });
  }
  // The count once every mapped page has been given back (mutex_ held).
  void count_after_release() {
    // The steps under way go on touching their pages.
    touched_.store(in_steps_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (limit_.load(std::memory_order_relaxed) > 0) {
      const size_t resident = resident_bytes();
      after_release_.store(resident, std::memory_order_relaxed);
      others_.store(resident + reserved_, std::memory_order_relaxed);
    }
  }

  void close_files() {
    std::unique_lock<std::mutex> hold(close_mutex_);
    for (;;) {
      close_wake_.wait(hold, [this] { return closing_done_ || !to_close_.empty(); });
      while (!to_close_.empty()) {
        int fd = to_close_.front();
        to_close_.pop_front();
        hold.unlock();
        ::close(fd);
        hold.lock();
      }
      if (closing_done_) return;
    }
  }

  std::mutex mutex_;
  std::mutex close_mutex_;
  std::condition_variable close_wake_;
  std::deque<int> to_close_;
  std::mutex pool_mutex_;
  std::deque<std::unique_ptr<MappedFile::Region>> pool_;
  size_t pool_bytes_ = 0;
  bool closing_done_ = false;
  std::thread closer_;
  std::set<MappedFile::Region*> regions_;
  std::shared_ptr<Release> release_;    // the one under way (under mutex_)
  std::atomic<bool> releasing_{false};  // release_ is set, for a look without the lock
  std::condition_variable released_;
  std::atomic<size_t> limit_{0};
  std::atomic<size_t> touched_{0};        // mapped bytes touched since the last release
  std::atomic<size_t> others_{0};         // the process's memory besides mapped pages
  std::atomic<size_t> in_steps_{0};       // bytes the steps under way touch
  std::atomic<size_t> held_{0};           // heap held for a while (HeldMemory)
  std::atomic<size_t> after_release_{0};  // the resident set after the last release
  std::atomic<size_t> reserved_{0};       // room held back for caches (changed under mutex_)
};

uint8_t* map_fd(int fd, size_t size, bool writable) {
  void* p = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  // No MADV_HUGEPAGE: on ext4 it makes each fault map a 2 MB folio, and the
  // folios each thread has in hand beyond its counted steps took the
  // largest requests well past the memory limit.
  return static_cast<uint8_t*>(p);
}

// An unnamed file in `dir`: O_TMPFILE where the file system has it, else a
// name removed as soon as the file is open.
int unnamed_file(const std::string& dir, bool& can_publish) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd >= 0) {
    can_publish = true;
    return fd;
  }
  can_publish = false;
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + "/.vorn-scratch-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::unlink(name.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

MappedFile::~MappedFile() {
  if (!region_) return;
  Registry& registry = Registry::get();
  if (region_->unnamed && region_->writable && registry.pool_put(region_)) return;
  registry.discard(std::move(region_));
}

MappedFile::MappedFile(MappedFile&& other) noexcept : region_(std::move(other.region_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    MappedFile gone(std::move(*this));
    region_ = std::move(other.region_);
  }
  return *this;
}

std::optional<MappedFile> MappedFile::scratch(std::string_view dos_dir, size_t size) {
  if (size == 0) {
    errno = EINVAL;
    return std::nullopt;
  }
  std::string dir = dos_dir.empty() ? std::string(".") : host_path(dos_dir);
  bool can_publish = false;
  int fd = unnamed_file(dir, can_publish);
  if (fd < 0) return std::nullopt;
  // Until it is mapped the file is only a descriptor, closed here on
  // failure: a scratch file without its mapping must never reach the pool.
  auto fail = [fd](int err) {
    ::close(fd);
    errno = err;
    return std::nullopt;
  };
  // Reserving the blocks now makes the first write of each page far cheaper
  // than allocating it then, and a full disk or the file-size limit shows
  // here, not as a fault on some later write through the mapping.
  int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (err == EOPNOTSUPP || err == ENOSYS || err == EINVAL) {
    // A file system that cannot reserve: a sparse file it is.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(errno);
  } else if (err != 0) {
    return fail(err);
  }
  uint8_t* base = map_fd(fd, size, true);
  if (base == nullptr) return fail(errno);
  auto r = writable_region(fd, base, size);
  r->unnamed = true;
  r->linkable = can_publish;
  r->blank = true;
  r->dir = dir;
  return adopt(std::move(r));
}

std::optional<MappedFile> MappedFile::scratch_for_overwrite(std::string_view dos_dir, size_t size) {
  if (size == 0) return std::nullopt;
  std::string dir = dos_dir.empty() ? std::string(".") : host_path(dos_dir);
  if (auto region = Registry::get().pool_take(dir, size)) {
    MappedFile file;
    file.region_ = std::move(region);
    return file;
  }
  return scratch(dos_dir, size);
}

MappedFile MappedFile::open_read(std::string_view dos_name) {
  std::string host = host_path(dos_name);
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_io_error(errno, "cannot open", std::string(dos_name));
  MappedFile file;
  file.region_ = std::make_unique<Region>();
  Region& r = *file.region_;
  r.fd = fd;
  struct stat st;
  if (fstat(fd, &st) != 0) throw_io_error(errno, "cannot read", std::string(dos_name));
  r.size = static_cast<size_t>(st.st_size);
  if (r.size > 0) {
    r.base = map_fd(fd, r.size, false);
    if (r.base == nullptr) throw_io_error(errno, "cannot map", std::string(dos_name));
  }
  Registry::get().add(&r);
  return file;
}

MappedFile MappedFile::adopt(std::unique_ptr<Region> region) {
  MappedFile file;
  file.region_ = std::move(region);
  Registry::get().add(file.region_.get());
  return file;
}

uint8_t* MappedFile::data() const { return region_ ? region_->base : nullptr; }
size_t MappedFile::size() const { return region_ ? region_->size : 0; }
bool MappedFile::writable() const { return region_ && region_->writable; }
bool MappedFile::linkable() const { return region_ && region_->unnamed && region_->linkable; }

bool MappedFile::fill(size_t offset, size_t count, uint8_t value) {
  if (!region_ || !region_->writable || !region_->unnamed || offset + count > region_->size)
    return false;
  Region& r = *region_;
  // No byte of it written yet, through the file or the mapping.
  if (value == 0 && r.blank) return true;
  r.blank = false;
  static thread_local std::vector<uint8_t> chunk;
  chunk.assign(std::min(kWritePiece, count), value);
  for (size_t at = offset; at < offset + count;) {
    const size_t n = piece_at(at, offset + count);
    const ssize_t written = ::pwrite(r.fd, chunk.data(), n, static_cast<off_t>(at));
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      return false;
    }
    at += static_cast<size_t>(written);
  }
  return true;
}

bool MappedFile::write(size_t offset, const uint8_t* bytes, size_t count) {
  if (!region_ || !region_->writable || !region_->unnamed || offset > region_->size ||
      count > region_->size - offset)
    return false;
  Region& r = *region_;
  // Writers of one file wait here, asleep, rather than for the file's own
  // lock in the kernel, where they spin.
  std::unique_lock<std::mutex> hold(r.writing, std::try_to_lock);
  if (!hold.owns_lock()) {
    const WaitClock waited(g_writer_wait_ns);
    hold.lock();
  }
  r.blank = false;
  for (size_t at = offset; at < offset + count;) {
    const size_t n = piece_at(at, offset + count);
    const ssize_t written = ::pwrite(r.fd, bytes + (at - offset), n, static_cast<off_t>(at));
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      if (written == 0) errno = EIO;
      return false;
    }
    at += static_cast<size_t>(written);
  }
  return true;
}

bool MappedFile::publish(std::string_view dos_name, size_t length) {
  if (!region_ || !region_->unnamed || !region_->linkable || length > region_->size) return false;
  std::string target = host_path(dos_name);
  std::string temporary = target + ".$$$";
  std::string self = "/proc/self/fd/" + std::to_string(region_->fd);
  // A kept scratch file may be longer than its new contents.
  struct stat st;
  if (fstat(region_->fd, &st) != 0) return false;
  if (static_cast<size_t>(st.st_size) != length &&
      ::ftruncate(region_->fd, static_cast<off_t>(length)) != 0)
    return false;
  // Back to the mapping's whole length when the name cannot be given: the
  // file may be used again.
  auto refuse = [&] {
    // With its disk room reserved again, as a new scratch file has it.
    if (static_cast<size_t>(st.st_size) != length &&
        posix_fallocate(region_->fd, 0, static_cast<off_t>(region_->size)) != 0 &&
        ::ftruncate(region_->fd, static_cast<off_t>(region_->size)) != 0)
      region_->unnamed = false;  // shorter than its mapping: never used again
    return false;
  };
  ::unlink(temporary.c_str());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return refuse();
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return refuse();
  }
  region_->unnamed = false;
  return true;
}

void release_mapped_pages() { Registry::get().release_all(); }

void set_resident_limit(size_t bytes) { Registry::get().set_limit(bytes); }

void limit_resident(size_t touched) { Registry::get().limit(touched); }

size_t counted_mapped_bytes() { return Registry::get().counted(); }

void hold_back_resident(size_t reserved) { Registry::get().hold_back(reserved); }

ResidentStep::ResidentStep(size_t bytes) : bytes_(bytes) { Registry::get().begin_step(bytes_); }
ResidentStep::~ResidentStep() { Registry::get().end_step(bytes_); }

HeldMemory::HeldMemory(size_t bytes) : bytes_(bytes) { Registry::get().hold(bytes_); }
HeldMemory::~HeldMemory() { Registry::get().drop(bytes_); }

WaitSeconds wait_seconds() {
  return {static_cast<double>(g_limit_wait_ns.load()) * 1e-9,
          static_cast<double>(g_writer_wait_ns.load()) * 1e-9};
}

size_t resident_bytes() {
  // statm: sizes in pages; the second field is the resident set. Read at
  // every step of the work, so the file stays open.
  static const long page = sysconf(_SC_PAGESIZE);
  static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[128];
  ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  unsigned long long total = 0, resident = 0;
  if (std::sscanf(buffer, "%llu %llu", &total, &resident) != 2) return 0;
  return static_cast<size_t>(resident) * static_cast<size_t>(page);
}

}  // namespace vorn
