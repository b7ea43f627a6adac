#pragma once
// Room for one band of cells while a pass works on it. Its pages go back to
// the system when it is dropped: a heap block of a megabyte or so stays with
// the allocator after it is freed (one per thread that used it), where the
// memory limit sees it as the process's own for the rest of the run.
#include <cstddef>
#include <cstdint>

namespace vorn::host {

class TransientBuffer {
 public:
  TransientBuffer() = default;
  explicit TransientBuffer(size_t bytes) { resize(bytes); }
  ~TransientBuffer();
  TransientBuffer(const TransientBuffer&) = delete;
  TransientBuffer& operator=(const TransientBuffer&) = delete;

  // At least `bytes` of room (contents not kept); throws std::bad_alloc.
  void resize(size_t bytes);
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;    // asked for
  size_t mapped_ = 0;  // room held
};

}  // namespace vorn::host
