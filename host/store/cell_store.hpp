#pragma once
// The cells of a raster. Small rasters live on the heap. Large ones live in
// a scratch file mapped into memory, behind room for the raster file's
// header, so the process holds only the pages in use (the system caches the
// rest and writes back only what outlives the run), and writing such a
// raster out is giving its scratch file the raster's name. A raster read
// from its file maps that file; the first change copies it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "host/store/mapped_file.hpp"

namespace vorn::host {

class CellStore {
 public:
  using value_type = uint8_t;
  using size_type = size_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;
  using reference = uint8_t&;
  using const_reference = const uint8_t&;

  CellStore() = default;
  CellStore(std::initializer_list<uint8_t> values);
  explicit CellStore(const std::vector<uint8_t>& values);
  CellStore(const CellStore& other);
  CellStore& operator=(const CellStore& other);
  CellStore(CellStore&& other) noexcept;
  CellStore& operator=(CellStore&& other) noexcept;
  CellStore& operator=(std::initializer_list<uint8_t> values);
  CellStore& operator=(const std::vector<uint8_t>& values);

  // Cells `offset` .. `offset + count` of the file `dos_name`, read when
  // touched; the file must hold them (a checked open: RuntimeError).
  static CellStore of_file(std::string_view dos_name, size_t offset, size_t count);

  // `count` cells of value `value`, replacing the present ones.
  void assign(size_t count, uint8_t value);
  // `count` cells of no particular value, for a caller that writes them all.
  void resize_for_overwrite(size_t count) { allocate(count); }
  void clear();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return cells_; }
  uint8_t* data() {
    if (!writable_.load(std::memory_order_acquire)) make_writable();
    return cells_;
  }
  const uint8_t* begin() const { return cells_; }
  const uint8_t* end() const { return cells_ + size_; }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + size_; }
  const uint8_t& operator[](size_t k) const { return cells_[k]; }
  uint8_t& operator[](size_t k) { return data()[k]; }

  // Sets cells `first` .. `first + count` to `cells`. Where the cells are in
  // a scratch file of their own the bytes go through the file
  // (MappedFile::write): a caller that makes its result a band at a time in
  // a buffer of its own and writes each band once brings no fresh page into
  // the process. Elsewhere a copy. Safe from many threads at once for bands
  // that do not overlap; a full disk is a RuntimeError (disk write error).
  void write(size_t first, const uint8_t* cells, size_t count);
  // True when write() goes through a scratch file.
  bool writes_through_file() const;

  void swap(CellStore& other) noexcept;
  std::vector<uint8_t> to_vector() const { return {begin(), end()}; }

  // Bytes on the process's heap (mapped cells are not counted).
  size_t heap_bytes() const { return map_ ? 0 : heap_.size(); }
  bool mapped() const { return map_ != nullptr; }

  // Writes `header` (the raster file's header, exactly the room in front of
  // the cells) and gives the scratch file the name `dos_name`. False, with
  // nothing written, when the cells are not in a scratch file of their own;
  // afterwards they are that file's, and a change copies them first.
  bool publish(std::string_view dos_name, const uint8_t* header, size_t header_size);

  // Rasters of at least this many cells are kept in scratch files
  // (VORN_ENGINE_MAP_BYTES, default 1 MiB).
  static size_t mapping_threshold();
  // Room kept in front of mapped cells: the raster file's header.
  static constexpr size_t kHeaderRoom = 128;

 private:
  // Room for `count` cells of no particular value.
  void allocate(size_t count);
  void make_writable();
  // Copies size_ cells from `from` into the cells just allocated.
  void copy_from(const uint8_t* from);
  void adopt(std::vector<uint8_t> values);

  std::vector<uint8_t> heap_;
  std::unique_ptr<MappedFile> map_;
  size_t offset_ = 0;  // of the cells in the mapping
  uint8_t* cells_ = nullptr;
  size_t size_ = 0;
  std::atomic<bool> writable_{true};
};

bool operator==(const CellStore& a, const CellStore& b);
bool operator==(const CellStore& a, const std::vector<uint8_t>& b);

}  // namespace vorn::host
