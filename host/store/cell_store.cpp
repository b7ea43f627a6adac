#include "host/store/cell_store.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/errors.hpp"
#include "platform/process.hpp"

namespace vorn::host {

namespace {

constexpr size_t kDefaultThreshold = size_t{1} << 20;

// Scratch files go to VORN_ENGINE_SCRATCH, else the current directory,
// where the run's results go too (so that publishing them is a rename).
const std::string& scratch_directory() {
  static const std::string dir = environment_value("VORN_ENGINE_SCRATCH");
  return dir;
}

// Guards the copy a first change of file cells makes.
std::mutex& copy_mutex() {
  static std::mutex m;
  return m;
}

// Large fills and copies go in steps, holding the process to its memory
// limit between them.
constexpr size_t kStep = size_t{4} << 20;

void fill_in_steps(uint8_t* to, uint8_t value, size_t n) {
  for (size_t at = 0; at < n; at += kStep) {
    std::memset(to + at, value, std::min(kStep, n - at));
    limit_resident(std::min(kStep, n - at));
  }
}

void copy_in_steps(uint8_t* to, const uint8_t* from, size_t n) {
  for (size_t at = 0; at < n; at += kStep) {
    std::memcpy(to + at, from + at, std::min(kStep, n - at));
    limit_resident(2 * std::min(kStep, n - at));
  }
}

[[noreturn]] void throw_cell_write_error(int err) {
  std::string dir = scratch_directory().empty() ? "the current directory" : scratch_directory();
  throw RuntimeError(kDiskWriteError, "cells could not be written to a scratch file in " + dir +
                                          ": " + std::strerror(err));
}

// Writes that fail for want of room; any other failure falls back to the
// mapping.
bool out_of_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

}  // namespace

size_t CellStore::mapping_threshold() {
  static const size_t threshold = [] {
    std::string text = environment_value("VORN_ENGINE_MAP_BYTES");
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0') return kDefaultThreshold;
    return static_cast<size_t>(std::max<unsigned long long>(v, 1));
  }();
  return threshold;
}

CellStore::CellStore(std::initializer_list<uint8_t> values) { adopt({values}); }
CellStore::CellStore(const std::vector<uint8_t>& values) { adopt(values); }

CellStore::CellStore(const CellStore& other) {
  if (!other.map_ && other.size_ < mapping_threshold()) {
    adopt(other.heap_);
    return;
  }
  allocate(other.size_);
  copy_from(other.cells_);
}

CellStore& CellStore::operator=(const CellStore& other) {
  if (this != &other) {
    CellStore copy(other);
    swap(copy);
  }
  return *this;
}

CellStore::CellStore(CellStore&& other) noexcept { swap(other); }

CellStore& CellStore::operator=(CellStore&& other) noexcept {
  if (this != &other) {
    CellStore gone;
    gone.swap(other);
    swap(gone);
  }
  return *this;
}

CellStore& CellStore::operator=(std::initializer_list<uint8_t> values) {
  adopt({values});
  return *this;
}

CellStore& CellStore::operator=(const std::vector<uint8_t>& values) {
  adopt(values);
  return *this;
}

void CellStore::adopt(std::vector<uint8_t> values) {
  map_.reset();
  heap_ = std::move(values);
  offset_ = 0;
  cells_ = heap_.data();
  size_ = heap_.size();
  writable_.store(true, std::memory_order_release);
}

CellStore CellStore::of_file(std::string_view dos_name, size_t offset, size_t count) {
  CellStore s;
  if (count < mapping_threshold()) {
    // Small: read into the heap at once.
    MappedFile file = MappedFile::open_read(dos_name);
    if (file.size() < offset + count) return s;
    s.adopt(std::vector<uint8_t>(file.data() + offset, file.data() + offset + count));
    return s;
  }
  auto file = std::make_unique<MappedFile>(MappedFile::open_read(dos_name));
  if (file->size() < offset + count) return s;
  s.map_ = std::move(file);
  s.offset_ = offset;
  s.cells_ = s.map_->data() + offset;
  s.size_ = count;
  s.writable_.store(false, std::memory_order_release);
  return s;
}

void CellStore::allocate(size_t count) {
  if (count >= mapping_threshold()) {
    if (auto file = MappedFile::scratch_for_overwrite(scratch_directory(), count + kHeaderRoom)) {
      heap_.clear();
      heap_.shrink_to_fit();
      map_ = std::make_unique<MappedFile>(std::move(*file));
      offset_ = kHeaderRoom;
      cells_ = map_->data() + offset_;
      size_ = count;
      writable_.store(true, std::memory_order_release);
      return;
    }
    // A large raster on the heap would defeat the memory limit; the engine
    // cannot go on without its room.
    const int err = errno;
    if (err == ENOMEM) throw std::bad_alloc();  // no room to map it
    std::string dir = scratch_directory().empty() ? "the current directory" : scratch_directory();
    throw RuntimeError(kDiskWriteError, "no disk room for a raster of " +
                                            std::to_string(count + kHeaderRoom) + " bytes in " +
                                            dir + ": " + std::strerror(err));
  }
  adopt(std::vector<uint8_t>(count));
}

void CellStore::assign(size_t count, uint8_t value) {
  allocate(count);
  // A scratch file used before holds its old cells. Through the file, not
  // the mapping: the cells are often overwritten soon, and faulting each
  // fresh page in only to fill it costs more than the fill.
  if (map_ && map_->fill(offset_, size_, value)) return;
  if (map_)
    fill_in_steps(cells_, value, size_);
  else
    std::fill(heap_.begin(), heap_.end(), value);
}

void CellStore::clear() { adopt({}); }

void CellStore::swap(CellStore& other) noexcept {
  heap_.swap(other.heap_);
  map_.swap(other.map_);
  std::swap(offset_, other.offset_);
  std::swap(cells_, other.cells_);
  std::swap(size_, other.size_);
  bool mine = writable_.load();
  writable_.store(other.writable_.load());
  other.writable_.store(mine);
}

void CellStore::make_writable() {
  std::lock_guard<std::mutex> hold(copy_mutex());
  if (writable_.load(std::memory_order_acquire)) return;
  const uint8_t* old_cells = cells_;
  size_t count = size_;
  std::unique_ptr<MappedFile> old_map = std::move(map_);
  CellStore copy;
  copy.allocate(count);
  copy.copy_from(old_cells);
  heap_ = std::move(copy.heap_);
  map_ = std::move(copy.map_);
  offset_ = copy.offset_;
  cells_ = copy.cells_;
  writable_.store(true, std::memory_order_release);
}

void CellStore::copy_from(const uint8_t* from) {
  if (!writes_through_file()) {
    copy_in_steps(cells_, from, size_);
    return;
  }
  // Through the file, in steps: only the source's pages come into the
  // process, and the limit sees them first.
  for (size_t at = 0; at < size_; at += kStep) {
    const size_t n = std::min(kStep, size_ - at);
    const ResidentStep counted(n);
    write(at, from + at, n);
  }
}

bool CellStore::writes_through_file() const {
  return map_ && map_->writable() && writable_.load(std::memory_order_acquire) &&
         offset_ == kHeaderRoom;
}

void CellStore::write(size_t first, const uint8_t* cells, size_t count) {
  if (count == 0) return;
  if (writes_through_file()) {
    if (map_->write(offset_ + first, cells, count)) return;
    if (out_of_room(errno)) throw_cell_write_error(errno);
  }
  std::memcpy(data() + first, cells, count);
}

bool CellStore::publish(std::string_view dos_name, const uint8_t* header, size_t header_size) {
  if (!map_ || !map_->writable() || offset_ != kHeaderRoom || header_size != kHeaderRoom ||
      !writable_.load())
    return false;
  // Through the file: a write through the mapping would fault the file's
  // first pages into the process (the whole cached folio with them), and a
  // run ends by publishing many files at once.
  if (!map_->write(0, header, header_size)) std::memcpy(map_->data(), header, header_size);
  if (!map_->publish(dos_name, header_size + size_)) return false;
  // The file is the raster's now: a later change must not reach it.
  writable_.store(false, std::memory_order_release);
  return true;
}

bool operator==(const CellStore& a, const CellStore& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const CellStore& a, const std::vector<uint8_t>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace vorn::host
