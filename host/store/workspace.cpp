#include "host/store/workspace.hpp"

#include "host/store/parallel.hpp"
#include "host/store/vorn_file.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn::host {

std::string raster_file_name(std::string_view name) {
  std::string file(name);
  auto [dir, base] = split_dos_path(file);
  (void)dir;
  if (base.find('.') == std::string::npos) file += ".vrn";
  return file;
}

std::string DiskWorkspace::key(const std::string& file) { return upper(host_path(file)); }

// As the workspace keys its entries.
std::string raster_key(std::string_view name) { return upper(host_path(raster_file_name(name))); }

bool same_raster(std::string_view a, std::string_view b) { return raster_key(a) == raster_key(b); }

DiskWorkspace::Entry* DiskWorkspace::find(const std::string& k) {
  auto it = entries_.find(k);
  return it == entries_.end() ? nullptr : &it->second;
}

bool DiskWorkspace::exists(std::string_view name) {
  std::string file = raster_file_name(name);
  if (Entry* e = find(key(file))) return e->raster != nullptr;
  return file_readable(file);
}

void DiskWorkspace::put_unpainted(std::string_view name, Raster raster, Painter paint,
                                  RowCells rows) {
  put(name, std::move(raster));
  Entry& e = *find(key(raster_file_name(name)));
  e.unpainted = true;
  e.painter = std::move(paint);
  e.rows = std::move(rows);
}

std::optional<Workspace::Unpainted> DiskWorkspace::unpainted(std::string_view name) {
  Entry* e = find(key(raster_file_name(name)));
  if (e == nullptr || !e->raster || e->cells_taken || !e->unpainted) return std::nullopt;
  e->used = ++clock_;
  return Unpainted{e->raster.get(), e->rows};
}

std::shared_ptr<const Raster> DiskWorkspace::share(std::string_view name) {
  return load(name).raster;
}

void DiskWorkspace::mark_ahead(std::string_view name, std::string mark) {
  Entry* e = find(key(raster_file_name(name)));
  if (e != nullptr && e->raster) e->ahead.mark = std::move(mark);
}

std::string DiskWorkspace::ahead_mark(std::string_view name) {
  Entry* e = find(key(raster_file_name(name)));
  return e != nullptr && e->raster && !e->cells_taken ? e->ahead.mark : std::string();
}

void DiskWorkspace::keep_made_ahead(std::string_view name, MadeAhead made) {
  Entry* e = find(key(raster_file_name(name)));
  if (e != nullptr && e->raster && !e->cells_taken)
    e->ahead.made = std::make_shared<MadeAhead>(std::move(made));
}

std::optional<Workspace::MadeAhead> DiskWorkspace::take_made_ahead(std::string_view name) {
  Entry* e = find(key(raster_file_name(name)));
  if (e == nullptr || !e->raster || e->cells_taken || !e->ahead.made) return std::nullopt;
  std::optional<MadeAhead> made(std::move(*e->ahead.made));
  e->ahead.made.reset();
  return made;
}

void DiskWorkspace::paint(Entry& e) {
  if (!e.unpainted) return;
  e.painter(*e.raster);
  e.unpainted = false;
  e.painter = nullptr;
  e.rows = nullptr;
}

const Raster& DiskWorkspace::get_header(std::string_view name) { return *load(name, false).raster; }

DiskWorkspace::Entry& DiskWorkspace::load(std::string_view name, bool cells) {
  std::string file = raster_file_name(name);
  std::string k = key(file);
  if (Entry* e = find(k)) {
    if (!e->raster) throw CommandError("raster " + file + " not found (it was erased)");
    if (e->cells_taken)
      throw CommandError("raster " + file + " gave its cells to a result that replaces it");
    e->used = ++clock_;
    if (cells) paint(*e);
    return *e;
  }
  Entry e;
  e.file = file;
  long long size = 0;
  e.raster = std::make_shared<Raster>(read_vorn(file, &size));
  e.cells_on_disk = size == static_cast<long long>(kVornHeaderSize + e.raster->cell_count());
  e.used = ++clock_;
  return entries_[k] = std::move(e);
}

const Raster& DiskWorkspace::get(std::string_view name) { return *load(name).raster; }

std::string DiskWorkspace::file_of(std::string_view name) {
  std::string file = raster_file_name(name);
  const Entry* e = find(key(file));
  return e != nullptr ? e->file : file;
}

Raster& DiskWorkspace::get_mutable(std::string_view name) {
  Entry& e = load(name);
  e.ahead.clear();
  e.dirty = true;
  e.cells_on_disk = false;
  changed_.emplace_back(name);
  return *e.raster;
}

Raster& DiskWorkspace::get_header_mutable(std::string_view name) {
  Entry& e = load(name, false);
  e.ahead.clear();
  e.dirty = true;
  changed_.emplace_back(name);
  return *e.raster;
}

void DiskWorkspace::put(std::string_view name, Raster raster) {
  std::string file = raster_file_name(name);
  Entry& e = entries_[key(file)];
  e.file = file;
  e.raster = std::make_shared<Raster>(std::move(raster));
  e.dirty = true;
  e.cells_on_disk = false;
  e.unpainted = false;
  e.painter = nullptr;
  e.rows = nullptr;
  e.ahead.clear();
  e.used = ++clock_;
  changed_.emplace_back(name);
}

void DiskWorkspace::install(const std::string& file, std::shared_ptr<Raster> raster, Painter paint,
                            RowCells rows) {
  Entry& e = entries_[key(file)];
  e.file = file;
  e.raster = std::move(raster);
  e.dirty = true;
  e.cells_on_disk = false;
  e.cells_taken = false;
  // Whatever the name held before is gone, its painter and mark with it.
  e.unpainted = paint != nullptr && e.raster != nullptr;
  e.painter = e.unpainted ? std::move(paint) : nullptr;
  e.rows = e.unpainted ? std::move(rows) : nullptr;
  e.ahead.clear();
  e.used = ++clock_;
}

void DiskWorkspace::install_header(const std::string& file, const Raster& header) {
  Entry& e = load(file, false);
  // In place, as get_header_mutable changes it: the cells, whether read
  // from the file, made or still unpainted, and their outline stay.
  Raster edited = header_with_outline(header);
  edited.cells = std::move(e.raster->cells);
  *e.raster = std::move(edited);
  e.ahead.clear();
  e.dirty = true;
}

void DiskWorkspace::erase(std::string_view name) {
  std::string file = raster_file_name(name);
  std::string k = key(file);
  Entry* e = find(k);
  if (e == nullptr) {
    if (!file_readable(file)) throw CommandError("raster " + file + " not found");
    e = &entries_[k];
    e->file = file;
  } else if (!e->raster) {
    throw CommandError("raster " + file + " not found (it was erased)");
  }
  e->raster.reset();
  e->dirty = true;
  e->cells_on_disk = false;
  e->cells_taken = false;
  e->unpainted = false;
  e->painter = nullptr;
  e->rows = nullptr;
  e->ahead.clear();
}

std::optional<CellStore> DiskWorkspace::take_cells(std::string_view name) {
  Entry& e = load(name);
  std::optional<CellStore> cells(std::move(e.raster->cells));
  e.raster->cells = CellStore();
  e.cells_taken = true;
  e.ahead.clear();
  return cells;
}

void DiskWorkspace::rename(std::string_view from, std::string_view to) {
  std::string to_file = raster_file_name(to);
  std::string from_key = key(raster_file_name(from));
  std::string to_key = key(to_file);
  if (from_key == to_key) {
    load(from, false);
    return;
  }
  if (exists(to)) throw CommandError("raster " + to_file + " already exists");
  Entry& source = load(from, false);
  // Cells as on disk: the file moves now, so nothing refers to the old
  // name afterwards; otherwise the cells are written under the new name.
  bool moved = source.cells_on_disk && move_file(source, to_file);
  auto raster = source.raster;
  bool header_changed = source.dirty;
  const bool unpainted = source.unpainted;
  source.raster.reset();
  source.dirty = !moved;
  source.cells_on_disk = false;
  source.unpainted = false;
  Entry& target = entries_[to_key];
  target.file = to_file;
  target.raster = std::move(raster);
  target.unpainted = unpainted;
  target.painter = std::move(source.painter);
  target.rows = std::move(source.rows);
  target.ahead = std::move(source.ahead);
  source.ahead.clear();
  target.dirty = moved ? header_changed : true;
  target.cells_on_disk = moved;
  target.used = ++clock_;
  changed_.emplace_back(to);
}

bool DiskWorkspace::move_file(const Entry& source, const std::string& to_file) {
  try {
    // A file under the new name belongs to a raster erased in this run.
    if (file_readable(to_file)) remove_file(to_file);
    rename_file(source.file, to_file);
    return true;
  } catch (const RuntimeError&) {
    return false;
  }
}

void DiskWorkspace::write(Entry& e) {
  if (e.cells_taken)
    throw CommandError("raster " + e.file + " gave its cells to a result that replaces it");
  paint(e);
  if (e.cells_on_disk) {
    try {
      write_vorn_header(e.file, *e.raster);
      e.dirty = false;
      return;
    } catch (const CommandError&) {
      // The file is not what it was: write it whole.
    }
  }
  // Cells in a scratch file of their own: the header goes in front of them
  // and the file takes the raster's name, with no cell copied.
  auto header = encode_vorn_header(*e.raster);
  if (!e.raster->cells.publish(e.file, header.data(), header.size()))
    write_vorn(e.file, *e.raster);
  else
    append_outline(e.file, *e.raster);
  e.dirty = false;
  e.cells_on_disk = true;
}

void DiskWorkspace::flush() {
  std::vector<Entry*> to_write;
  for (auto& [k, e] : entries_)
    if (e.raster && e.dirty) to_write.push_back(&e);
  // Several files at once: each write mostly waits on copying into the
  // system's cache, which several threads do faster than one.
  std::vector<std::string> errors(to_write.size());
  for_each_index(to_write.size(), [&](size_t n) {
    try {
      write(*to_write[n]);
    } catch (const CommandError& error) {
      errors[n] = error.what();
    } catch (const RuntimeError& error) {
      errors[n] = error.reason();
    }
  });
  std::string failures;
  for (const std::string& error : errors)
    if (!error.empty()) failures += (failures.empty() ? "" : "; ") + error;
  // The files of rasters erased or renamed away go only once every result
  // is written: a raster renamed before a failed write keeps its old file.
  if (!failures.empty()) throw CommandError(failures);
  for (auto& [k, e] : entries_) {
    if (e.raster || !e.dirty) continue;
    try {
      if (file_readable(e.file)) remove_file(e.file);
      e.dirty = false;
    } catch (const RuntimeError& error) {
      failures += (failures.empty() ? "" : "; ") + error.reason();
    }
  }
  if (!failures.empty()) throw CommandError(failures);
}

size_t DiskWorkspace::resident_bytes() const {
  size_t bytes = 0;
  for (const auto& [k, e] : entries_)
    if (e.raster) bytes += e.raster->cells.heap_bytes();
  return bytes;
}

void DiskWorkspace::trim(size_t limit) {
  size_t bytes = resident_bytes();
  // Rasters whose cells are on disk go first (dropping one costs a read if
  // it is needed again, at most a header write now), then changed ones,
  // which must be written out whole before they go.
  for (bool changed : {false, true}) {
    while (bytes > limit) {
      auto oldest = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& e = it->second;
        bool cells_changed = e.dirty && !e.cells_on_disk;
        // Mapped cells cost no heap: the system already keeps them out.
        if (e.raster && e.raster->cells.heap_bytes() > 0 && cells_changed == changed &&
            (oldest == entries_.end() || e.used < oldest->second.used))
          oldest = it;
      }
      if (oldest == entries_.end()) break;
      Entry& e = oldest->second;
      if (e.dirty) {
        try {
          write(e);
        } catch (const std::exception&) {
          return;  // kept in memory; flush reports the failure
        }
      }
      bytes -= e.raster->cells.heap_bytes();
      entries_.erase(oldest);
    }
  }
}

std::vector<std::string> DiskWorkspace::take_changed() {
  std::vector<std::string> out;
  out.swap(changed_);
  return out;
}

}  // namespace vorn::host
