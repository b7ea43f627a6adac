#pragma once
// Files mapped into memory. Pages of a shared file mapping can leave the
// process at any moment and come back from the file (or the system's cache)
// when next touched, so large data kept in them costs the process only the
// pages in use. release_mapped_pages() does that for every mapping at once;
// the memory limit does it whenever the mapped pages the work has touched
// would take the process past the limit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vorn {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // A new file of `size` bytes, all zero, in the directory `dos_dir` (empty:
  // the current one), that no name refers to and that disappears with the
  // mapping. Its disk room is reserved at once. nullopt, with errno saying
  // why, when the directory cannot hold it (no such directory, read-only,
  // disk full, past the file-size limit).
  static std::optional<MappedFile> scratch(std::string_view dos_dir, size_t size);
  // The same for a caller that writes every byte it uses: it may be a scratch
  // file dropped earlier in the directory, of at least `size` bytes (size()
  // tells) and with the old contents. Unnamed scratch files of 4 MB and more
  // are kept for this when dropped, up to 512 MB of them; their pages are
  // already the file's, so using them again costs no fresh pages.
  static std::optional<MappedFile> scratch_for_overwrite(std::string_view dos_dir, size_t size);
  // An existing file mapped for reading; a checked open (RuntimeError).
  static MappedFile open_read(std::string_view dos_name);

  uint8_t* data() const;
  size_t size() const;
  bool writable() const;
  // A scratch file that publish() can name: where the file system has no
  // unnamed files, scratch files are named ones removed at once, and a
  // result is written out instead.
  bool linkable() const;

  // Gives a scratch file, cut to its first `length` bytes, the name
  // `dos_name`, replacing a file of that name at once (never a partly
  // written one). The mapping stays and now shows that file. False, with the
  // file still unnamed, when this cannot be done: not a scratch file, already
  // named, or another file system.
  bool publish(std::string_view dos_name, size_t length);

  // Sets `count` bytes from `offset` to `value` through the file, not the
  // mapping: the pages go into the system's cache without being faulted
  // into the process one by one. A new scratch file's first fill with zero
  // writes nothing (the file is all zero): it must come before any write
  // through the mapping. False (nothing done) when this is not an unnamed
  // scratch file or the file cannot be written so.
  bool fill(size_t offset, size_t count, uint8_t value);

  // Writes `count` bytes from `offset` through the file, not the mapping,
  // one writer at a time: the pages go into the system's cache whole, none
  // faulted into the process, and threads making fresh pages at once do not
  // contend for them (which costs far more system time than the copy). The
  // mapping shows the bytes at once. False, with part or none of it written,
  // when this is not an unnamed scratch file or the write fails (errno says
  // why); the caller then writes through the mapping.
  bool write(size_t offset, const uint8_t* bytes, size_t count);

  // The mapping itself, at a fixed address however the object moves.
  struct Region;

 private:
  // A file owning `region`, counted among the mapped regions.
  static MappedFile adopt(std::unique_ptr<Region> region);

  std::unique_ptr<Region> region_;
};

// Drops every mapped page from the process; none of their contents is lost.
void release_mapped_pages();

// Keeps the process's resident memory near `bytes`: the work counts the
// mapped bytes it touches (limit_resident), and when those and the rest of
// the process (its resident set when no mapped page is in it, read at each
// release) pass `bytes`, every mapped page is released. 0 turns it off
// (and forgets the room held back).
void set_resident_limit(size_t bytes);

// For threads working through large data in steps, after each step: counts
// the `touched` bytes of mapped pages the step wrote or read and, past the
// limit, releases the mapped pages, the other threads that call it meanwhile
// waiting, so no thread runs more than a step ahead of the limit.
void limit_resident(size_t touched);

// The mapped bytes counted since the last release.
size_t counted_mapped_bytes();

// A step of work about to touch `bytes` of mapped pages, for its lifetime:
// counted at once (limit_resident), and counted again after a release that
// comes while it works, since it goes on touching them.
class ResidentStep {
 public:
  explicit ResidentStep(size_t bytes);
  ~ResidentStep();
  ResidentStep(const ResidentStep&) = delete;
  ResidentStep& operator=(const ResidentStep&) = delete;

 private:
  size_t bytes_;
};

// Heap memory a piece of work holds for a while (per-thread scratch of a few
// megabytes), counted against the limit from construction to destruction.
class HeldMemory {
 public:
  explicit HeldMemory(size_t bytes);
  ~HeldMemory();
  HeldMemory(const HeldMemory&) = delete;
  HeldMemory& operator=(const HeldMemory&) = delete;

 private:
  size_t bytes_;
};

// After the process has grown by more than mapped pages (a library loaded):
// takes its present size into the count, and `reserved` bytes more for a
// cache that may still grow, from now on.
void hold_back_resident(size_t reserved);

// The process's resident memory now, in bytes (0 when unknown).
size_t resident_bytes();

// Seconds the threads have spent so far, all together, held at the memory
// limit (waiting for a release, or taking part in one) and waiting for
// another writer of the same file (MappedFile::write): for profiles.
struct WaitSeconds {
  double memory_limit = 0;
  double file_writers = 0;
};
WaitSeconds wait_seconds();

}  // namespace vorn
