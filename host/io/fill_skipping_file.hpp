#pragma once
// A file that GDAL writes as it would any other, except for the bytes a
// caller will write itself afterwards: GDAL is handed a filler value for
// them, and pages of the file (4 KiB) that receive nothing but the filler and
// were never written otherwise are left out, noted, and read back as the
// filler. So GDAL decides the whole layout of the file while the bulk of it
// is never written twice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/io/strip_layout.hpp"

namespace vorn::host {

// Installs the file system these files are written through. GDAL's table of
// file systems is not guarded against change while in use: this is for the
// set-up of GDAL, before any other thread uses it (a FillSkippingFile made
// first installs it too).
void install_fill_skipping_files();

class FillSkippingFile {
 public:
  // While it lives, GDAL writes the file `host_name` under the name
  // gdal_name(). Other files under that name's prefix are plain files.
  FillSkippingFile(const std::string& host_name, uint8_t filler);
  ~FillSkippingFile();
  FillSkippingFile(const FillSkippingFile&) = delete;
  FillSkippingFile& operator=(const FillSkippingFile&) = delete;

  // The name to give GDAL for the file.
  const std::string& gdal_name() const { return gdal_name_; }
  // The byte ranges left out so far, in file order, neighbours merged. The
  // file holds zeros there until the caller writes them.
  std::vector<ByteRange> skipped() const;
  // The file's length as GDAL left it.
  uint64_t size() const;
  // Reads `count` bytes from `offset` of the file as GDAL left it, through
  // `fd` (the file opened again once GDAL is done): bytes left out read as
  // the filler. False when the file does not hold them all or has failed (a
  // read that fails here marks it so).
  bool read(int fd, uint64_t offset, size_t count, uint8_t* out);
  // True once a write, read, change of length or close of it failed:
  // whatever GDAL made of that, the file cannot be trusted.
  bool failed() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::string gdal_name_;
};

}  // namespace vorn::host
