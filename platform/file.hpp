#pragma once
// Files named by DOS paths. Checked operations throw RuntimeError with the DOS
// error number; the try_ forms and the probes never throw.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class File {
 public:
  enum class Mode { read, read_write, create };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Checked opens: failure is a run-time error naming the file.
  static File open(std::string_view dos_name, Mode mode);
  // Unchecked opens: nullopt on any failure (a directory counts as failure).
  static std::optional<File> try_open(std::string_view dos_name, Mode mode);

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // Reads up to n bytes; returns the count (0 at end of file). Errors throw 100.
  size_t read_some(void* buffer, size_t n);
  // Reads exactly n bytes; a short read is disk read error 100.
  void read_exact(void* buffer, size_t n);
  // Writes all n bytes; failure (disk full, file too large) is 101.
  void write(const void* data, size_t n);
  void write(std::string_view text) { write(text.data(), text.size()); }
  // Writes text and CR LF, the line end of every file written for the host.
  void write_line(std::string_view text);
  bool at_end();
  long long size() const;
  void seek(long long offset);
  // Checked close; the destructor closes silently.
  void close();

 private:
  int fd_ = -1;
  std::string name_;
};

// True when the file can be opened for reading and is not a directory.
bool file_readable(std::string_view dos_name);
bool is_directory(std::string_view dos_name);
// Checked delete and rename.
void remove_file(std::string_view dos_name);
void rename_file(std::string_view from, std::string_view to);
// Unchecked: true on success.
bool make_directory(std::string_view dos_name);
// Whole file contents; checked.
std::string read_whole_file(std::string_view dos_name);
void write_whole_file(std::string_view dos_name, std::string_view contents);

// Entries of the directory part of `pattern` whose names match its last
// component ("*" and "?" wildcards, without regard to case), sorted by their
// upper-cased names. A directory that cannot be read gives no entries.
std::vector<std::string> list_matching(std::string_view dos_pattern);

}  // namespace vorn
