#pragma once
// The workspace of one group of commands that runs at the same time as
// others: the rasters it makes, erases and renames stay its own; rasters
// made before are read from the shared workspace. Once every group has ended,
// each name takes its state from the group that touched it last in the
// script, as if the commands had run one after another. A result may keep
// its cells waiting (put_deferred): a window of it then makes only the
// window's cells; any other reader makes them all first. A polygon raster
// stays unpainted (put_unpainted) as in the shared workspace. A change of a
// raster made before goes to a copy of the group's own; a header change
// copies the header alone, the cells staying the shared workspace's until a
// command of the group reads or changes them.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/script/command_error.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

class OverlayWorkspace : public Workspace {
 public:
  // `shared` is only read, under `lock`, while groups run.
  OverlayWorkspace(DiskWorkspace& shared, std::mutex& lock) : shared_(shared), lock_(lock) {}

  // The script position of the command now running, for commit().
  void set_command(size_t line) { command_ = line; }

  bool exists(std::string_view name) override;
  const Raster& get(std::string_view name) override;
  // A group changes only rasters it made: the plan keeps every other change
  // for a command that runs alone.
  Raster& get_mutable(std::string_view name) override;
  Raster& get_header_mutable(std::string_view name) override;
  void put(std::string_view name, Raster raster) override;
  void put_unpainted(std::string_view name, Raster raster, Painter paint, RowCells rows) override;
  std::optional<Unpainted> unpainted(std::string_view name) override;
  void erase(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  void flush() override {}
  const Raster& get_header(std::string_view name) override;
  std::shared_ptr<const Raster> share(std::string_view name) override;
  void put_deferred(std::string_view name, DeferredRaster&& raster) override;
  bool keeps_waiting() const override { return true; }
  const DeferredRaster* deferred(std::string_view name) override;
  void replace_waiting(std::string_view name, DeferredRaster&& raster) override;

  // Makes the cells still waiting, before the outcomes are taken.
  void make_waiting_cells();

  std::vector<std::string> take_changed();

  struct Outcome {
    size_t line;                     // the last command that touched it
    std::string file;                // as the shared workspace names it
    std::shared_ptr<Raster> raster;  // null: erased or renamed away
    // The cells not made yet: `raster` holds the header alone.
    std::shared_ptr<DeferredRaster> waiting;
    // Or a polygon raster's cells, still to be painted.
    Painter painter;
    RowCells rows;
    // Only the header changed: the cells are those the shared workspace
    // holds under `file`. `raster` holds the header alone, or with a copy
    // of them for a command of the group that read them.
    bool header_only = false;
  };
  // The state of every name this group touched, by key.
  const std::map<std::string, Outcome>& outcomes() const { return own_; }

 private:
  Outcome& own(std::string_view name, const char* what);
  // The entry of `name` to change: this group's, or a copy of the shared
  // raster (of its header alone with `header_only`), failing as the shared
  // workspace fails for one it lacks.
  Outcome& own_to_change(std::string_view name, bool header_only = false);
  // The entry of `name` when this group holds it; throws as the shared
  // workspace does for one erased.
  Outcome* held(std::string_view name);
  static void make_cells(Outcome& o);
  // Gives a header-only change a copy of the shared cells, once.
  void copy_shared_cells(Outcome& o);
  // Both: the cells of `o`, all made.
  void own_cells(Outcome& o);

  DiskWorkspace& shared_;
  std::mutex& lock_;
  std::map<std::string, Outcome> own_;
  std::vector<std::string> changed_;
  size_t command_ = 0;
};

// Brings the groups' outcomes into `shared`, each name from the group whose
// command touched it last.
void commit_groups(const std::vector<const OverlayWorkspace*>& groups, DiskWorkspace& shared);

}  // namespace vorn::host
