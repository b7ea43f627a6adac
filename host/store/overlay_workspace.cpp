#include "host/store/overlay_workspace.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn::host {

namespace {

// A copy of `raster` with the same cells, so the outline they were made from
// goes with them (a plain copy drops it for a caller about to change cells).
std::shared_ptr<Raster> same_cells(const Raster& raster) {
  auto copy = std::make_shared<Raster>(raster);
  copy->outline = OutlineRef(raster.outline.shared());
  return copy;
}

}  // namespace

bool OverlayWorkspace::exists(std::string_view name) {
  auto it = own_.find(raster_key(name));
  if (it != own_.end()) return it->second.raster != nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  return shared_.exists(name);
}

void OverlayWorkspace::make_cells(Outcome& o) {
  if (o.painter) {
    Painter paint = std::move(o.painter);
    o.painter = nullptr;
    o.rows = nullptr;
    // Shared with a waiting result: the cells go to a copy of its own.
    if (o.raster.use_count() > 1) o.raster = same_cells(*o.raster);
    paint(*o.raster);
    return;
  }
  if (!o.waiting) return;
  std::shared_ptr<DeferredRaster> waiting = std::move(o.waiting);
  o.waiting.reset();
  *o.raster = waiting->whole();
}

void OverlayWorkspace::copy_shared_cells(Outcome& o) {
  if (!o.header_only || o.raster->cells.size() == o.raster->cell_count()) return;
  std::shared_ptr<const Raster> shared;
  {
    std::lock_guard<std::mutex> hold(lock_);
    shared = shared_.share(o.file);
  }
  // The shared raster stays as it is while the groups run: copied outside
  // the lock, so that the other groups' reads need not wait.
  o.raster->cells = shared->cells;
}

void OverlayWorkspace::own_cells(Outcome& o) {
  copy_shared_cells(o);
  make_cells(o);
}

OverlayWorkspace::Outcome* OverlayWorkspace::held(std::string_view name) {
  auto it = own_.find(raster_key(name));
  if (it == own_.end()) return nullptr;
  if (!it->second.raster)
    throw CommandError("raster " + raster_file_name(name) + " not found (it was erased)");
  return &it->second;
}

OverlayWorkspace::Outcome& OverlayWorkspace::own(std::string_view name, const char* what) {
  auto it = own_.find(raster_key(name));
  // The plan runs such a command alone; reaching here is a fault of the plan.
  if (it == own_.end())
    throw std::logic_error(std::string(what) +
                           " of a raster made before the group: " + std::string(name));
  if (!it->second.raster)
    throw CommandError("raster " + raster_file_name(name) + " not found (it was erased)");
  it->second.line = command_;
  return it->second;
}

const Raster& OverlayWorkspace::get(std::string_view name) {
  if (Outcome* o = held(name)) {
    own_cells(*o);
    return *o->raster;
  }
  // The shared workspace keeps what it reads while the groups run.
  std::lock_guard<std::mutex> hold(lock_);
  return shared_.get(name);
}

const Raster& OverlayWorkspace::get_header(std::string_view name) {
  if (Outcome* o = held(name)) return *o->raster;
  return get(name);
}

std::shared_ptr<const Raster> OverlayWorkspace::share(std::string_view name) {
  Outcome* o = held(name);
  if (o == nullptr) return nullptr;
  own_cells(*o);
  return o->raster;
}

const DeferredRaster* OverlayWorkspace::deferred(std::string_view name) {
  Outcome* o = held(name);
  return o == nullptr ? nullptr : o->waiting.get();
}

void OverlayWorkspace::make_waiting_cells() {
  for (auto& [key, o] : own_)
    if (o.raster) make_cells(o);  // a header-only change keeps the shared cells
}

OverlayWorkspace::Outcome& OverlayWorkspace::own_to_change(std::string_view name,
                                                           bool header_only) {
  if (own_.find(raster_key(name)) == own_.end()) {
    std::shared_ptr<Raster> copy;
    std::string file;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (header_only) {
        // Its cells, unpainted ones included, stay as they are.
        const Raster& shared = shared_.get_header(name);
        copy = std::make_shared<Raster>(header_with_outline(shared));
      } else {
        copy = same_cells(shared_.get(name));
      }
      file = shared_.file_of(name);
    }
    Outcome& o = own_[raster_key(name)];
    o.file = std::move(file);
    o.raster = std::move(copy);
    o.header_only = header_only;
  }
  return own(name, "a change");
}

Raster& OverlayWorkspace::get_mutable(std::string_view name) {
  Outcome& o = own_to_change(name);
  own_cells(o);
  o.header_only = false;
  // A result whose cells wait may hold this raster to make them later from
  // it as it is now: the change goes to a copy of its own.
  if (o.raster.use_count() > 1) o.raster = same_cells(*o.raster);
  changed_.emplace_back(name);
  return *o.raster;
}

Raster& OverlayWorkspace::get_header_mutable(std::string_view name) {
  Outcome& o = own_to_change(name, true);
  // The header alone changes: an unpainted polygon stays so, and so do the
  // cells of a raster made before the group.
  if (!o.painter && !o.header_only) make_cells(o);
  if (o.raster.use_count() > 1) o.raster = same_cells(*o.raster);
  changed_.emplace_back(name);
  return *o.raster;
}

void OverlayWorkspace::put(std::string_view name, Raster raster) {
  Outcome& o = own_[raster_key(name)];
  o.line = command_;
  o.file = raster_file_name(name);
  o.raster = std::make_shared<Raster>(std::move(raster));
  o.waiting.reset();
  o.painter = nullptr;
  o.rows = nullptr;
  o.header_only = false;
  changed_.emplace_back(name);
}

void OverlayWorkspace::put_unpainted(std::string_view name, Raster raster, Painter paint,
                                     RowCells rows) {
  put(name, std::move(raster));
  Outcome& o = own_[raster_key(name)];
  o.painter = std::move(paint);
  o.rows = std::move(rows);
}

std::optional<Workspace::Unpainted> OverlayWorkspace::unpainted(std::string_view name) {
  if (Outcome* o = held(name)) {
    if (o->header_only) {
      // Still unpainted in the shared workspace, under the edited header.
      std::lock_guard<std::mutex> hold(lock_);
      const std::optional<Unpainted> shared = shared_.unpainted(o->file);
      if (!shared) return std::nullopt;
      return Unpainted{o->raster.get(), shared->rows};
    }
    if (!o->painter) return std::nullopt;
    return Unpainted{o->raster.get(), o->rows};
  }
  // The shared workspace keeps it unchanged while the groups run.
  std::lock_guard<std::mutex> hold(lock_);
  return shared_.unpainted(name);
}

void OverlayWorkspace::put_deferred(std::string_view name, DeferredRaster&& raster) {
  Outcome& o = own_[raster_key(name)];
  o.line = command_;
  o.file = raster_file_name(name);
  o.raster = std::make_shared<Raster>(std::move(raster.header));
  raster.header = Raster();
  o.waiting = std::make_shared<DeferredRaster>(std::move(raster));
  o.painter = nullptr;
  o.rows = nullptr;
  o.header_only = false;
  changed_.emplace_back(name);
}

void OverlayWorkspace::replace_waiting(std::string_view name, DeferredRaster&& raster) {
  Outcome& o = own(name, "a header edit");
  if (!o.waiting) throw std::logic_error("no waiting cells to replace: " + std::string(name));
  o.raster = std::make_shared<Raster>(std::move(raster.header));
  raster.header = Raster();
  o.waiting = std::make_shared<DeferredRaster>(std::move(raster));
  changed_.emplace_back(name);
}

void OverlayWorkspace::erase(std::string_view name) {
  Outcome& o = own(name, "an erase");
  o.raster.reset();
  o.header_only = false;
  o.waiting.reset();
  o.painter = nullptr;
  o.rows = nullptr;
}

void OverlayWorkspace::rename(std::string_view from, std::string_view to) {
  if (same_raster(from, to)) {
    get_header(from);
    return;
  }
  if (exists(to)) throw CommandError("raster " + raster_file_name(to) + " already exists");
  Outcome& source = own(from, "a rename");
  // The shared cells are under the old name: the new one takes a copy.
  copy_shared_cells(source);
  source.header_only = false;
  std::shared_ptr<Raster> raster = std::move(source.raster);
  std::shared_ptr<DeferredRaster> waiting = std::move(source.waiting);
  Painter painter = std::move(source.painter);
  RowCells rows = std::move(source.rows);
  source.raster.reset();
  source.waiting.reset();
  source.painter = nullptr;
  source.rows = nullptr;
  Outcome& target = own_[raster_key(to)];
  target.line = command_;
  target.file = raster_file_name(to);
  target.raster = std::move(raster);
  target.waiting = std::move(waiting);
  target.painter = std::move(painter);
  target.rows = std::move(rows);
  changed_.emplace_back(to);
}

std::vector<std::string> OverlayWorkspace::take_changed() {
  std::vector<std::string> out;
  out.swap(changed_);
  return out;
}

void commit_groups(const std::vector<const OverlayWorkspace*>& groups, DiskWorkspace& shared) {
  std::map<std::string, const OverlayWorkspace::Outcome*> last;
  for (const OverlayWorkspace* g : groups)
    for (const auto& [key, outcome] : g->outcomes()) {
      auto [it, fresh] = last.emplace(key, &outcome);
      if (!fresh && it->second->line < outcome.line) it->second = &outcome;
    }
  std::vector<const OverlayWorkspace::Outcome*> order;
  order.reserve(last.size());
  for (const auto& [key, outcome] : last) order.push_back(outcome);
  // In script order, so that the least recently used go first from memory.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->line < b->line; });
  for (const OverlayWorkspace::Outcome* o : order) {
    if (o->header_only)
      shared.install_header(o->file, *o->raster);
    else
      shared.install(o->file, o->raster, o->painter, o->rows);
  }
}

}  // namespace vorn::host
