/*
 * Backs the buffer with an anonymous private mapping that is replaced by a larger one when a
 * request outgrows it and is otherwise reused.
 */
#include "host/store/transient_buffer.hpp"

#include <sys/mman.h>

#include <new>

namespace vorn::host {

TransientBuffer::~TransientBuffer() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

void TransientBuffer::resize(size_t bytes) {
  size_ = bytes;
  if (bytes <= mapped_) return;
  if (data_ != nullptr) ::munmap(data_, mapped_);
  // Cleared before mapping again, so a failed mmap leaves the destructor nothing to unmap twice.
  data_ = nullptr;
  mapped_ = 0;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
  mapped_ = bytes;
}

}  // namespace vorn::host
