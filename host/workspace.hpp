#pragma once
// The rasters of one engine run. Results stay in memory; flush() writes the
// rasters that changed and then, when every write succeeded, removes the files
// of the rasters erased or renamed away, so intermediates that a script makes
// and erases never reach the disk.
// A raster read from its file whose cells stay as they are there costs no
// cell write: a header change rewrites the header alone, a rename renames
// the file at once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/command.hpp"

namespace vorn::host {

// The raster file a name stands for: the name itself, plus ".vrn" when its
// last component has no extension.
std::string raster_file_name(std::string_view name);
// True when two names stand for the same raster file.
bool same_raster(std::string_view a, std::string_view b);

class DiskWorkspace : public Workspace {
 public:
  bool exists(std::string_view name) override;
  const Raster& get(std::string_view name) override;
  Raster& get_mutable(std::string_view name) override;
  Raster& get_header_mutable(std::string_view name) override;
  void put(std::string_view name, Raster raster) override;
  void erase(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  std::optional<CellStore> take_cells(std::string_view name) override;
  void put_unpainted(std::string_view name, Raster raster) override;
  std::optional<Unpainted> unpainted(std::string_view name) override;
  void flush() override;

  // The raster's header (its cells may be unpainted yet).
  const Raster& header(std::string_view name);

  // Names put or changed since the last call, as written in the script.
  std::vector<std::string> take_changed();

  // Between commands: keeps at most `limit` bytes of cells in memory by
  // writing the least recently used changed rasters to their files and
  // dropping unchanged ones; either is read again when a command needs it.
  void trim(size_t limit);
  size_t resident_bytes() const;

 private:
  struct Entry {
    std::string file;                // DOS name of its file
    std::shared_ptr<Raster> raster;  // null: erased
    bool dirty = false;
    // The file is exactly this raster's cells behind a header: a change
    // needs the header written, nothing more.
    bool cells_on_disk = false;
    // The cells went to a result that replaces this raster (take_cells);
    // only an erase may follow.
    bool cells_taken = false;
    // The cells are still to be painted from the outline, `paint_offsite`
    // outside (put_unpainted).
    bool unpainted = false;
    uint8_t paint_offsite = 0;
    uint64_t used = 0;  // order of last use
  };
  static std::string key(const std::string& file);
  Entry* find(const std::string& key);
  // The entry of `name`, read from its file if need be; with `cells` its
  // cells painted if they were not.
  Entry& load(std::string_view name, bool cells = true);
  static void paint(Entry& e);
  // Brings the file in line with the entry; throws CommandError.
  static void write(Entry& e);
  // Moves the file of `source`, whose cells are on disk, to `to_file`.
  static bool move_file(const Entry& source, const std::string& to_file);

  std::map<std::string, Entry> entries_;
  std::vector<std::string> changed_;
  uint64_t clock_ = 0;
};

}  // namespace vorn::host
