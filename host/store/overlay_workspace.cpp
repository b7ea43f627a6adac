#include "host/store/overlay_workspace.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn::host {

bool OverlayWorkspace::exists(std::string_view name) {
  auto it = own_.find(raster_key(name));
  if (it != own_.end()) return it->second.raster != nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  return shared_.exists(name);
}

void OverlayWorkspace::make_cells(Outcome& o) {
  if (!o.waiting) return;
  std::shared_ptr<DeferredRaster> waiting = std::move(o.waiting);
  o.waiting.reset();
  *o.raster = waiting->whole();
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
    make_cells(*o);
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
  make_cells(*o);
  return o->raster;
}

const DeferredRaster* OverlayWorkspace::deferred(std::string_view name) {
  Outcome* o = held(name);
  return o == nullptr ? nullptr : o->waiting.get();
}

void OverlayWorkspace::make_waiting_cells() {
  for (auto& [key, o] : own_)
    if (o.raster) make_cells(o);
}

Raster& OverlayWorkspace::get_mutable(std::string_view name) {
  Outcome& o = own(name, "a change");
  make_cells(o);
  // A result whose cells wait may hold this raster to make them later from
  // it as it is now: the change goes to a copy of its own.
  if (o.raster.use_count() > 1) o.raster = std::make_shared<Raster>(*o.raster);
  changed_.emplace_back(name);
  return *o.raster;
}

void OverlayWorkspace::put(std::string_view name, Raster raster) {
  Outcome& o = own_[raster_key(name)];
  o.line = command_;
  o.file = raster_file_name(name);
  o.raster = std::make_shared<Raster>(std::move(raster));
  o.waiting.reset();
  changed_.emplace_back(name);
}

void OverlayWorkspace::put_deferred(std::string_view name, DeferredRaster&& raster) {
  Outcome& o = own_[raster_key(name)];
  o.line = command_;
  o.file = raster_file_name(name);
  o.raster = std::make_shared<Raster>(std::move(raster.header));
  raster.header = Raster();
  o.waiting = std::make_shared<DeferredRaster>(std::move(raster));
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
  o.waiting.reset();
}

void OverlayWorkspace::rename(std::string_view from, std::string_view to) {
  if (same_raster(from, to)) {
    get_header(from);
    return;
  }
  if (exists(to)) throw CommandError("raster " + raster_file_name(to) + " already exists");
  Outcome& source = own(from, "a rename");
  std::shared_ptr<Raster> raster = std::move(source.raster);
  std::shared_ptr<DeferredRaster> waiting = std::move(source.waiting);
  source.raster.reset();
  source.waiting.reset();
  Outcome& target = own_[raster_key(to)];
  target.line = command_;
  target.file = raster_file_name(to);
  target.raster = std::move(raster);
  target.waiting = std::move(waiting);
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
  for (const OverlayWorkspace::Outcome* o : order) shared.install(o->file, o->raster);
}

}  // namespace vorn::host
