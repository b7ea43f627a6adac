/*
 * Gives GDAL a file system over POSIX descriptors in which filler can be recorded instead of
 * written. Opening a name strips the prefix and looks the rest up in a registry; a handle that
 * finds a State there shares it with the FillSkippingFile and other handles on that name, while
 * one that finds none works on the plain descriptor. A handle looks its state up once, at open, so
 * the FillSkippingFile has to exist before GDAL opens the name. A State's lock guards its sets,
 * size and failure flag, registry_lock guards the map, and no path holds both.
 */
#include "host/io/fill_skipping_file.hpp"

#include <cpl_vsi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "host/io/fd_io.hpp"
#include "host/io/range_set.hpp"

namespace vorn::host {

namespace {

constexpr const char* kPrefix = "/vsivornfill/";
constexpr uint64_t kPage = 4096;

}  // namespace

struct FillSkippingFile::State {
  explicit State(uint8_t f) : filler(f) { page.fill(f); }
  const uint8_t filler;
  std::array<uint8_t, kPage> page;
  mutable std::mutex lock;
  bool fresh = false;  // truncated when opened: holds nothing it was not given
  // Set under `lock` and not cleared again, even when the file is reopened with truncation.
  bool failed = false;
  uint64_t size = 0;  // the length GDAL gave the file
  // The two sets share no byte: filler is noted only where nothing was written, and a write takes
  // its range out of `skipped`. In a fresh file, a byte below `size` in neither set, as after a
  // seek past the end, reads as zero.
  RangeSet skipped;   // bytes of filler left out (zero in the file)
  RangeSet written;   // bytes written to the file

  bool all_filler(const uint8_t* bytes, uint64_t count) const {
    for (uint64_t at = 0; at < count; at += kPage)
      if (std::memcmp(bytes + at, page.data(), static_cast<size_t>(std::min(kPage, count - at))) !=
          0)
        return false;
    return true;
  }

  // Writes `count` bytes at `at`, leaving out pages of filler no earlier
  // write reached. Under `lock`.
  bool write(int fd, const uint8_t* bytes, uint64_t count, uint64_t at) {
    const uint64_t end = at + count;
    // A write of nothing but filler is noted whole, even where it starts or ends inside a page,
    // since the sets count bytes. A byte written earlier rules this out, because the file would
    // keep its old value there.
    if (fresh && !written.overlaps(at, end) && all_filler(bytes, count)) {
      skipped.add(at, end);
      size = std::max(size, end);
      return true;
    }
    // Piece by piece, at page boundaries of the file; the pieces written go
    // out in runs.
    uint64_t run = at;  // first byte of the run to write
    uint64_t piece = at;
    // Writes the pending run up to `until`; `run - at` turns a file offset into one in the buffer.
    // The sets change only after the write succeeds.
    auto flush = [&](uint64_t until) {
      if (until > run) {
        if (!write_all(fd, bytes + (run - at), until - run, run)) return false;
        written.add(run, until);
        skipped.remove(run, until);
      }
      return true;
    };
    while (piece < end) {
      // With at = 5000 and count = 10000 the pieces are 5000-8192, 8192-12288 and 12288-15000. If
      // only the middle one is filler, 5000-8192 is flushed, `run` jumps to 12288, and the last
      // flush writes 12288-15000.
      const uint64_t next = std::min(end, (piece / kPage + 1) * kPage);
      const bool skip =
          fresh && !written.overlaps(piece, next) &&
          std::memcmp(bytes + (piece - at), page.data(), static_cast<size_t>(next - piece)) == 0;
      if (skip) {
        if (!flush(piece)) return false;
        skipped.add(piece, next);
        run = next;
      }
      piece = next;
    }
    // `size` grows only once the last run is out, so a failed write keeps the old length, though
    // runs already written stay noted.
    if (!flush(end)) return false;
    size = std::max(size, end);
    return true;
  }

  // Reads as the file stands for GDAL: left-out bytes are the filler. Under
  // `lock`.
  uint64_t read(int fd, uint8_t* out, uint64_t count, uint64_t at) {
    if (at >= size) return 0;
    count = std::min(count, size - at);
    bool error = false;
    // The file on disk may be shorter than `size` while trailing filler is left out, so a short
    // count here is normal and the rest is zeroed.
    const uint64_t got = read_all(fd, out, count, at, error);
    if (error) failed = true;
    std::memset(out + got, 0, static_cast<size_t>(count - got));  // past the file's end
    // Left-out bytes already read as zero, from a hole or from the memset above, so a filler of
    // zero needs no patching.
    if (filler != 0)
      skipped.each_within(at, at + count, [&](uint64_t a, uint64_t b) {
        std::memset(out + (a - at), filler, static_cast<size_t>(b - a));
      });
    return count;
  }
};

namespace {

struct Handle {
  int fd = -1;
  uint64_t position = 0;
  bool at_end = false;
  std::shared_ptr<FillSkippingFile::State> state;  // null: a plain file
};

// The files registered, by host name.
std::mutex registry_lock;
// Callers hold registry_lock. The pointers are weak, so an entry does not keep a State alive.
std::map<std::string, std::weak_ptr<FillSkippingFile::State>>& registry() {
  static std::map<std::string, std::weak_ptr<FillSkippingFile::State>> files;
  return files;
}

// Null for a name not registered or whose State is gone; the caller then treats the file as plain.
std::shared_ptr<FillSkippingFile::State> registered(const std::string& host_name) {
  std::lock_guard<std::mutex> hold(registry_lock);
  auto it = registry().find(host_name);
  return it == registry().end() ? nullptr : it->second.lock();
}

std::string host_of(const char* gdal_name) {
  const std::string name(gdal_name);
  const size_t n = std::strlen(kPrefix);
  return name.compare(0, n, kPrefix) == 0 ? name.substr(n) : name;
}

// Takes the state's lock itself, so it must be called without it: the mutex is not recursive.
void fail(Handle& h) {
  if (!h.state) return;
  std::lock_guard<std::mutex> hold(h.state->lock);
  h.state->failed = true;
}

void* open_file(void*, const char* name, const char* access) {
  const std::string mode(access);
  int flags = O_CLOEXEC;
  const bool plus = mode.find('+') != std::string::npos;
  bool truncates = false;
  if (mode[0] == 'r') {
    flags |= plus ? O_RDWR : O_RDONLY;
  } else if (mode[0] == 'w') {
    flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    truncates = true;
  } else {
    errno = EINVAL;  // appending: not what an export does
    return nullptr;
  }
  const std::string host = host_of(name);
  const int fd = ::open(host.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  auto* h = new Handle;
  h->fd = fd;
  h->state = registered(host);
  if (h->state) {
    std::lock_guard<std::mutex> hold(h->state->lock);
    // A later "r+" open of a fresh file keeps its size and sets, so filler left out earlier still
    // reads back as filler.
    if (truncates) {
      h->state->fresh = true;
      h->state->size = 0;
      h->state->skipped.clear();
      h->state->written.clear();
    } else if (!h->state->fresh) {
      // A file this one did not make: its bytes are unknown, so nothing is
      // left out of it.
      struct stat st;
      h->state->size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
  }
  return h;
}

vsi_l_offset tell_file(void* file) { return static_cast<Handle*>(file)->position; }

// Locks the state, so callers must not hold its lock.
uint64_t length_of(Handle& h) {
  if (h.state) {
    std::lock_guard<std::mutex> hold(h.state->lock);
    return h.state->size;
  }
  struct stat st;
  return ::fstat(h.fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Moving past the end is allowed and leaves the length alone; only a write or truncate changes it.
int seek_file(void* file, vsi_l_offset offset, int whence) {
  auto& h = *static_cast<Handle*>(file);
  if (whence == SEEK_SET)
    h.position = offset;
  else if (whence == SEEK_CUR)
    h.position += offset;
  else if (whence == SEEK_END)
    h.position = length_of(h) + offset;
  else
    return -1;
  h.at_end = false;
  return 0;
}

size_t read_file(void* file, void* buffer, size_t size, size_t count) {
  auto& h = *static_cast<Handle*>(file);
  if (size == 0 || count == 0) return 0;
  const uint64_t want = uint64_t{size} * count;
  uint64_t got = 0;
  if (h.state) {
    std::lock_guard<std::mutex> hold(h.state->lock);
    got = h.state->read(h.fd, static_cast<uint8_t*>(buffer), want, h.position);
  } else {
    bool error = false;  // a short read: GDAL sees the end
    got = read_all(h.fd, static_cast<uint8_t*>(buffer), want, h.position, error);
  }
  // The position moves by bytes but the result counts whole items: with size 4 and count 10, 38
  // bytes read give 9 items and an advance of 38.
  h.position += got;
  if (got < want) h.at_end = true;
  return static_cast<size_t>(got / size);
}

int eof_file(void* file) { return static_cast<Handle*>(file)->at_end ? 1 : 0; }

size_t write_file(void* file, const void* buffer, size_t size, size_t count) {
  auto& h = *static_cast<Handle*>(file);
  const uint64_t n = uint64_t{size} * count;
  if (n == 0) return count;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  bool ok = false;
  if (h.state) {
    std::lock_guard<std::mutex> hold(h.state->lock);
    ok = h.state->write(h.fd, bytes, n, h.position);
    if (!ok) h.state->failed = true;
  } else {
    ok = write_all(h.fd, bytes, n, h.position);
  }
  // After a failure the position stays put and no items are reported, even if part of the data
  // reached the file.
  if (!ok) return 0;
  h.position += n;
  return count;
}

// Nothing is buffered here: writes go straight to the descriptor.
int flush_file(void*) { return 0; }

int truncate_file(void* file, vsi_l_offset length) {
  auto& h = *static_cast<Handle*>(file);
  if (::ftruncate(h.fd, static_cast<off_t>(length)) != 0) {
    fail(h);
    return -1;
  }
  if (h.state) {
    std::lock_guard<std::mutex> hold(h.state->lock);
    h.state->size = length;
    // Ranges beyond the new end are forgotten, so filler written there later can be left out
    // again. Bytes gained by growing are in neither set and read as zero, not filler.
    h.state->skipped.remove(length, UINT64_MAX);
    h.state->written.remove(length, UINT64_MAX);
  }
  return 0;
}

int close_file(void* file) {
  auto* h = static_cast<Handle*>(file);
  int result = 0;
  // Bytes left out at the end still belong to the file.
  const uint64_t length = h->state ? length_of(*h) : 0;
  struct stat st;
  // The file is only ever lengthened here. With a length of 12288 and the last page left out, the
  // disk file may end at 8192 and is extended with zeros to 12288.
  if (h->state && (::fstat(h->fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < length) &&
      ::ftruncate(h->fd, static_cast<off_t>(length)) != 0) {
    fail(*h);
    result = -1;
  }
  // Some file systems report a delayed write error only at close, so this result counts as a
  // failure of the file too.
  if (::close(h->fd) != 0) {
    fail(*h);
    result = -1;
  }
  delete h;
  return result;
}

int stat_file(void*, const char* name, VSIStatBufL* out, int) {
  const std::string host = host_of(name);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return -1;
  std::memset(out, 0, sizeof *out);
  out->st_mode = st.st_mode;
  out->st_size = st.st_size;
  out->st_mtime = st.st_mtime;
  // While a handle is open the disk file can lack its trailing filler, so the larger of the two
  // lengths is reported.
  if (auto state = registered(host)) {
    std::lock_guard<std::mutex> hold(state->lock);
    out->st_size =
        static_cast<off_t>(std::max<uint64_t>(state->size, static_cast<uint64_t>(st.st_size)));
  }
  return 0;
}

int unlink_file(void*, const char* name) { return ::unlink(host_of(name).c_str()); }

int rename_file(void*, const char* from, const char* to) {
  return ::rename(host_of(from).c_str(), host_of(to).c_str());
}

}  // namespace

void install_fill_skipping_files() {
  static std::once_flag once;
  std::call_once(once, [] {
    // No user data is set, which is why open, stat, unlink and rename ignore their first argument.
    VSIFilesystemPluginCallbacksStruct* cb = VSIAllocFilesystemPluginCallbacksStruct();
    cb->open = open_file;
    cb->tell = tell_file;
    cb->seek = seek_file;
    cb->read = read_file;
    cb->eof = eof_file;
    cb->write = write_file;
    cb->flush = flush_file;
    cb->truncate = truncate_file;
    cb->close = close_file;
    cb->stat = stat_file;
    cb->unlink = unlink_file;
    cb->rename = rename_file;
    cb->nBufferSize = 0;
    cb->nCacheSize = 0;
    VSIInstallPluginHandler(kPrefix, cb);
    VSIFreeFilesystemPluginCallbacksStruct(cb);
  });
}

FillSkippingFile::FillSkippingFile(const std::string& host_name, uint8_t filler)
    : state_(std::make_shared<State>(filler)), gdal_name_(kPrefix + host_name) {
  install_fill_skipping_files();
  std::lock_guard<std::mutex> hold(registry_lock);
  // A second object for the same name replaces the first in the map; handles already open keep the
  // State they found.
  registry()[host_name] = state_;
}

FillSkippingFile::~FillSkippingFile() {
  std::lock_guard<std::mutex> hold(registry_lock);
  auto it = registry().find(host_of(gdal_name_.c_str()));
  // Erases the entry only if it is still this object's, so a newer registration of the same name
  // survives. Open handles keep the State alive through their own pointers.
  if (it != registry().end() && it->second.lock() == state_) registry().erase(it);
}

std::vector<ByteRange> FillSkippingFile::skipped() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->skipped.list();
}

uint64_t FillSkippingFile::size() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->size;
}

bool FillSkippingFile::read(int fd, uint64_t offset, size_t count, uint8_t* out) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Compared by subtraction so that offset + count cannot overflow: with a size of 100 and an
  // offset of 90, a count of 11 is refused because only 10 bytes remain.
  if (offset > state_->size || count > state_->size - offset) return false;
  state_->read(fd, out, count, offset);
  // An earlier failure also gives false here, even if this read went well.
  return !state_->failed;
}

bool FillSkippingFile::failed() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->failed;
}

}  // namespace vorn::host
