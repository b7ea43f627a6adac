/*
 * Wraps POSIX descriptors and directory calls behind DOS names. A name is translated by host_path
 * for the system call, while error messages keep the DOS form. open and try_open fill a File that
 * owns its descriptor, and reads, writes and seeks share that descriptor's one position, so their
 * order matters. A closed or moved-from File holds -1, which keeps a descriptor from being closed
 * twice. The whole-file helpers are built from open, read_some, write and close.
 */
#include "platform/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errors.hpp"
#include "platform/path.hpp"

namespace vorn {

namespace {

int open_flags(File::Mode mode) {
  switch (mode) {
    case File::Mode::read:
      return O_RDONLY;
    case File::Mode::read_write:
      return O_RDWR;
    case File::Mode::create:
      return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

// Missing directory part: path not found (3) rather than file not found (2).
int open_error_code(const std::string& host, int err) {
  if (err == ENOENT) {
    auto slash = host.rfind('/');
    // A slash at position 0 means the root directory, which needs no probe.
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      if (stat(host.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kPathNotFound;
    }
  }
  return runtime_code_for_errno(err);
}

}  // namespace

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; an error from that close goes
    // unreported.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

std::optional<File> File::try_open(std::string_view dos_name, Mode mode) {
  if (dos_name.empty()) return std::nullopt;
  std::string host = host_path(dos_name);
  int fd = ::open(host.c_str(), open_flags(mode) | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Opening a directory read-only succeeds on POSIX, so it has to be turned away here.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  File f;
  f.fd_ = fd;
  f.name_ = std::string(dos_name);
  return f;
}

File File::open(std::string_view dos_name, Mode mode) {
  std::string host = host_path(dos_name);
  int fd = ::open(host.c_str(), open_flags(mode) | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved at once, because the stat in open_error_code can change errno.
    int err = errno;
    throw RuntimeError(open_error_code(host, err),
                       "cannot open " + std::string(dos_name) + ": " + std::strerror(err));
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RuntimeError(kAccessDenied, "cannot open " + std::string(dos_name) + ": is a directory");
  }
  File f;
  f.fd_ = fd;
  f.name_ = std::string(dos_name);
  return f;
}

size_t File::read_some(void* buffer, size_t n) {
  size_t total = 0;
  auto* p = static_cast<char*>(buffer);
  // read may deliver less than asked for, so the loop goes on until n bytes are in or the file
  // ends. A count below n therefore means end of file.
  while (total < n) {
    ssize_t r = ::read(fd_, p + total, n - total);
    if (r < 0) {
      // A signal interrupted the call before any byte moved, so it is simply repeated.
      if (errno == EINTR) continue;
      throw RuntimeError(kDiskReadError, "disk read error in " + name_);
    }
    if (r == 0) break;
    total += static_cast<size_t>(r);
  }
  return total;
}

void File::read_exact(void* buffer, size_t n) {
  if (read_some(buffer, n) != n) throw RuntimeError(kDiskReadError, "disk read error in " + name_);
}

void File::write(const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError(kDiskWriteError, "disk write error in " + name_);
    }
    // A write may take only part of the data; the rest follows in the next round.
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void File::write_line(std::string_view text) {
  // Text and line end are joined first, so that they go out in one write call where the system
  // takes it whole.
  std::string line(text);
  line += "\r\n";
  write(line.data(), line.size());
}

bool File::at_end() {
  off_t here = lseek(fd_, 0, SEEK_CUR);
  struct stat st;
  // A descriptor without a position, such as a pipe, counts as at its end.
  if (here < 0 || fstat(fd_, &st) != 0) return true;
  return here >= st.st_size;
}

long long File::size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void File::seek(long long offset) {
  if (lseek(fd_, offset, SEEK_SET) < 0)
    throw RuntimeError(kDiskReadError, "seek error in " + name_);
}

void File::close() {
  if (fd_ < 0) return;
  // The descriptor is given up before the close is checked, so the destructor does not close it
  // again when this throws.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) throw RuntimeError(kDiskWriteError, "disk write error in " + name_);
}

bool file_readable(std::string_view dos_name) {
  return File::try_open(dos_name, File::Mode::read).has_value();
}

bool is_directory(std::string_view dos_name) {
  struct stat st;
  return !dos_name.empty() && stat(host_path(dos_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void remove_file(std::string_view dos_name) {
  std::string host = host_path(dos_name);
  if (::unlink(host.c_str()) != 0) {
    // Kept for both the code and the message, since the lookup between them may overwrite errno.
    int err = errno;
    throw RuntimeError(open_error_code(host, err),
                       "cannot delete " + std::string(dos_name) + ": " + std::strerror(err));
  }
}

void rename_file(std::string_view from, std::string_view to) {
  std::string src = host_path(from);
  std::string dst = host_path(to);
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    int err = errno;
    throw RuntimeError(open_error_code(src, err), "cannot rename " + std::string(from) + " to " +
                                                      std::string(to) + ": " + std::strerror(err));
  }
}

bool make_directory(std::string_view dos_name) {
  return !dos_name.empty() && ::mkdir(host_path(dos_name).c_str(), 0755) == 0;
}

std::string read_whole_file(std::string_view dos_name) {
  File f = File::open(dos_name, File::Mode::read);
  std::string data;
  char buf[65536];
  while (size_t n = f.read_some(buf, sizeof buf)) data.append(buf, n);
  // On the normal path the close is checked; if a read throws, the destructor closes the file.
  f.close();
  return data;
}

void write_whole_file(std::string_view dos_name, std::string_view contents) {
  File f = File::open(dos_name, File::Mode::create);
  f.write(contents.data(), contents.size());
  // A write error can surface as late as the close, and the destructor would swallow it.
  f.close();
}

std::vector<std::string> list_matching(std::string_view dos_pattern) {
  auto [dir, pattern] = split_dos_path(dos_pattern);
  // A pattern without a directory part searches the current directory.
  std::string host_dir = dir.empty() ? "." : host_path(dir);
  std::vector<std::string> names;
  DIR* d = opendir(host_dir.c_str());
  if (d == nullptr) return names;
  std::string up_pattern = upper(pattern);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Both sides are upper-cased, so case does not count. FNM_PERIOD keeps a leading wildcard from
    // matching a leading dot, which hides the ".kept-" names of move_aside from "*".
    if (fnmatch(up_pattern.c_str(), upper(name).c_str(), FNM_PERIOD) == 0) names.push_back(name);
  }
  closedir(d);
  // readdir gives no fixed order. Names that differ only in case fall back to their exact bytes,
  // so "A.TIF" comes before "a.tif" on each run.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string ua = upper(a), ub = upper(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

}  // namespace vorn
