// Whole reads and writes at an offset of a file descriptor, through
// interruptions and short transfers.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vorn::host {

// Reads up to `count` bytes at `at` into `out`: the count read, short at the
// file's end or, with `error` set, where a read failed.
inline uint64_t read_all(int fd, uint8_t* out, uint64_t count, uint64_t at, bool& error) {
  uint64_t got = 0;
  while (got < count) {
    const ssize_t n =
        ::pread(fd, out + got, static_cast<size_t>(count - got), static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = true;
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  return got;
}

// Writes `count` bytes at `at`. False, with errno saying why, when a write
// fails (EIO for one that writes nothing).
inline bool write_all(int fd, const uint8_t* bytes, uint64_t count, uint64_t at) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, bytes, static_cast<size_t>(std::min<uint64_t>(count, 1u << 30)),
                               static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    count -= static_cast<uint64_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace vorn::host
