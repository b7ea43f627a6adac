#pragma once
// The rasters of one engine run. Results stay in memory; flush() writes the
// rasters that changed and then, when every write succeeded, removes the files
// of the rasters erased or renamed away, so intermediates that a script makes
// and erases never reach the disk.
// A raster read from its file whose cells stay as they are there costs no
// cell write: a header change rewrites the header alone, a rename renames
// the file at once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/script/command_error.hpp"
#include "host/store/grid.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// A command's result whose cells are made only when asked for: whole()
// makes the raster as the command makes it; window(rows, columns) makes
// what a window of those cells of it holds, without the rest.
struct DeferredRaster {
  Raster header;  // the result's header and metadata, without cells
  std::function<Raster()> whole;
  std::function<Raster(CellRange rows, CellRange columns)> window;
};

// Rasters by name. A name without extension stands for name + ".vrn"; names
// compare without regard to case. Intermediates need not reach the disk: the
// workspace writes the rasters that still exist when the script ends.
class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual bool exists(std::string_view name) = 0;
  // Throws CommandError naming the file when it does not exist or is unreadable.
  virtual const Raster& get(std::string_view name) = 0;
  virtual Raster& get_mutable(std::string_view name) = 0;
  // For a caller that changes header values only, never the cells: a
  // raster whose cells are still those of its file then costs a header write.
  virtual Raster& get_header_mutable(std::string_view name) { return get_mutable(name); }
  virtual void put(std::string_view name, Raster raster) = 0;
  virtual void erase(std::string_view name) = 0;
  virtual void rename(std::string_view from, std::string_view to) = 0;
  // Moves the cells out of `name` for a result that takes its place, when
  // the script erases `name` before anything reads it again; until then it
  // keeps its header without cells. nullopt where the workspace cannot.
  virtual std::optional<CellStore> take_cells(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
  // Makes all the cells of a raster put unpainted.
  using Painter = std::function<void(Raster& raster)>;
  // Makes rows first .. end - 1 of such a raster's cells into `out`.
  using RowCells = std::function<void(int32_t first, int32_t end, uint8_t* out)>;
  // A raster whose cells are not made yet (a rasterised polygon, a clip):
  // `paint` makes them when a command first reads them through get, and
  // `rows` makes a few rows at a time for a command that reads them so
  // (unpainted). Header edits and renames keep them unmade. This one
  // paints them at once.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the overrides keep them
  virtual void put_unpainted(std::string_view name, Raster raster, Painter paint, RowCells rows) {
    (void)rows;
    paint(raster);
    put(name, std::move(raster));
  }
  struct Unpainted {
    const Raster* raster;  // the header, no cells
    RowCells rows;
  };
  // The raster `name` while its cells are still unpainted, for a command that
  // reads them a few rows at a time; nullopt otherwise.
  virtual std::optional<Unpainted> unpainted(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
  // Marks the cells of `name` as holding already what later commands would
  // add to them, those commands named by `mark` (the command that set it
  // knows the form). Any change of the raster, its header included, or its
  // erase drops the mark; a rename keeps it.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the overrides keep it
  virtual void mark_ahead(std::string_view name, std::string mark) {
    (void)name;
    (void)mark;
  }
  // The mark of `name`; empty without one.
  virtual std::string ahead_mark(std::string_view name) {
    (void)name;
    return {};
  }
  // A later command's result made ahead, for that command.
  struct MadeAhead {
    std::string made_for;  // the command, in the form its maker knows
    Raster raster;
  };
  // Keeps `made` with `name`, whose cells that command reads. Dropped as a
  // mark is; a rename keeps it.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the overrides keep them
  virtual void keep_made_ahead(std::string_view name, MadeAhead made) {
    (void)name;
    (void)made;
  }
  // Takes what keep_made_ahead kept with `name`; nullopt without it.
  virtual std::optional<MadeAhead> take_made_ahead(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
  // Writes every raster that changed to its file.
  virtual void flush() = 0;

  // The header of `name`, whose cells may not be made yet; fails as get().
  virtual const Raster& get_header(std::string_view name) { return get(name); }
  // The raster under `name`, to keep alive past an erase; null where the
  // workspace keeps it for itself.
  virtual std::shared_ptr<const Raster> share(std::string_view name) {
    (void)name;
    return nullptr;
  }
  // Puts a result whose cells may wait until a command reads them; one that
  // cannot wait makes them now.
  virtual void put_deferred(std::string_view name, DeferredRaster&& raster) {
    put(name, raster.whole());
  }
  // True when put_deferred keeps the cells waiting rather than making them.
  virtual bool keeps_waiting() const { return false; }
  // The waiting cells of `name`, or null when its cells are made.
  virtual const DeferredRaster* deferred(std::string_view name) {
    (void)name;
    return nullptr;
  }
  // Replaces the waiting cells of `name` (one deferred() tells of) with
  // `raster`, as a header edit of it does; the name keeps its file.
  virtual void replace_waiting(std::string_view name, DeferredRaster&& raster) {
    put_deferred(name, std::move(raster));
  }
};

// The raster file a name stands for: the name itself, plus ".vrn" when its
// last component has no extension.
std::string raster_file_name(std::string_view name);
// True when two names stand for the same raster file.
bool same_raster(std::string_view a, std::string_view b);
// The same text for every name of one raster file.
std::string raster_key(std::string_view name);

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
  void put_unpainted(std::string_view name, Raster raster, Painter paint, RowCells rows) override;
  std::shared_ptr<const Raster> share(std::string_view name) override;
  std::optional<Unpainted> unpainted(std::string_view name) override;
  void mark_ahead(std::string_view name, std::string mark) override;
  std::string ahead_mark(std::string_view name) override;
  void keep_made_ahead(std::string_view name, MadeAhead made) override;
  std::optional<MadeAhead> take_made_ahead(std::string_view name) override;
  void flush() override;

  // The raster's header without making its cells (an unpainted one stays
  // so).
  const Raster& get_header(std::string_view name) override;
  // Takes the outcome of commands run apart from this workspace: `raster`
  // (null: erased or renamed away) becomes the raster `file`, to be written;
  // with `paint`, one whose cells are still unpainted (put_unpainted).
  void install(const std::string& file, std::shared_ptr<Raster> raster, Painter paint = nullptr,
               RowCells rows = nullptr);
  // Takes a header change made apart from this workspace: `header` (its
  // cells not read) becomes the header of the raster `file`, whose cells
  // stay as they are here, as get_header_mutable would have it.
  void install_header(const std::string& file, const Raster& header);

  // The file name of `name` as this workspace spells it: as first named in
  // the run (a change of the raster keeps the spelling, a new one takes its
  // own).
  std::string file_of(std::string_view name);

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
    // The cells are still to be made by `painter`, or a few rows at a time
    // by `rows` (put_unpainted).
    bool unpainted = false;
    Painter painter;
    RowCells rows;
    // mark_ahead, and a result made ahead (keep_made_ahead): dropped
    // together.
    struct Ahead {
      std::string mark;
      std::shared_ptr<MadeAhead> made;
      void clear() {
        mark.clear();
        made.reset();
      }
    } ahead;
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
