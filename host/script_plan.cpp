#include "host/script_plan.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>

#include "host/ops/header_edit.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// What a command does to the rasters it names when it succeeds, as far as
// its answer lines tell; a command whose effects are not known is a barrier.
struct Effects {
  bool barrier = false;
  std::vector<std::string> reads;    // read, and left as they are
  std::vector<std::string> writes;   // made anew, whatever was there
  std::vector<std::string> changes;  // read and changed in place (header edits, al)
  std::vector<std::string> removes;  // erased, or renamed away
  std::vector<std::string> checks;   // looked at: a rename fails onto an existing name
  // It works over a whole area (a polygon raster, a buffer), not one sheet.
  bool area_wide = false;
  std::string align_base;  // al: the base it aligns onto
  bool moves = false;      // a rename to another name: its file moves at once
};

// Every answer in `lines` to `prompt`.
std::vector<std::string> answers(const std::vector<std::string>& lines, size_t from, size_t end,
                                 std::string_view prompt) {
  std::vector<std::string> found;
  std::string answer;
  for (size_t i = from; i < end; ++i)
    if (match_prompt(lines[i], prompt, answer)) found.push_back(answer);
  return found;
}

void add(std::vector<std::string>& to, std::vector<std::string> names) {
  to.insert(to.end(), names.begin(), names.end());
}

// The single answer to `prompt`, or nullopt when there is none or several.
std::optional<std::string> only_answer(const std::vector<std::string>& lines, size_t from,
                                       size_t end, std::string_view prompt) {
  std::vector<std::string> found = answers(lines, from, end, prompt);
  if (found.size() != 1) return std::nullopt;
  return found.front();
}

Effects effects_of(const std::string& word, const std::string& rest,
                   const std::vector<std::string>& lines, size_t line, size_t end) {
  Effects fx;
  const size_t from = line + 1;
  const std::string w = upper(word);
  auto all = [&](std::string_view prompt) { return answers(lines, from, end, prompt); };
  if (w == "RESC" || w == "WIND" || w == "WINDOW" || w == "STRETCH" || w == "FILL" ||
      w == "BUFFER" || w == "CLIP" || w == "PROJ") {
    fx.area_wide = w == "BUFFER";
    add(fx.reads, all("Old file:"));
    add(fx.reads, all("File to contrast stretch:"));
    add(fx.reads, all("Clip file:"));
    add(fx.writes, all("New file:"));
  } else if (w == "RASTER") {
    // Its input is a digitizer file, which no command of a stretch writes.
    add(fx.writes, all("VORN file:"));
    fx.area_wide = true;
  } else if (w == "IMP") {
    // Raster imports only (orthophotos, TIFF sheets, shapefile areas): the
    // vector imports write files of their own that later commands read.
    auto file_type = only_answer(lines, from, end, "VORN7 file type:");
    auto import_type = only_answer(lines, from, end, "Import file type:");
    if (!file_type || *file_type != "1" || !import_type ||
        (*import_type != "3" && *import_type != "12" && *import_type != "9"))
      fx.barrier = true;
    fx.area_wide = import_type && *import_type == "9";
    add(fx.writes, all("New VORN file:"));
  } else if (w == "ERASE") {
    add(fx.removes, all("File:"));
  } else if (w == "RENAME") {
    auto from_name = only_answer(lines, from, end, "Old file:");
    auto to_name = only_answer(lines, from, end, "New file:");
    if (!from_name || !to_name) {
      fx.barrier = true;
    } else if (same_raster(*from_name, *to_name)) {
      fx.reads.push_back(*from_name);
    } else {
      fx.removes.push_back(*from_name);
      fx.checks.push_back(*to_name);
      fx.writes.push_back(*to_name);
      fx.moves = true;
    }
  } else if (w == "HEAD") {
    if (rest.empty()) {
      add(fx.changes, all("File:"));
    } else {
      std::string name, fields;
      split_head_arguments(rest, name, fields);
      fx.changes.push_back(name);
    }
  } else if (w == "AL") {
    add(fx.reads, all("Base file:"));
    add(fx.changes, all("File to align:"));
    if (fx.reads.size() == 1) fx.align_base = fx.reads.front();
  } else {
    fx.barrier = true;
  }
  for (const auto* names : {&fx.reads, &fx.writes, &fx.changes, &fx.removes, &fx.checks})
    for (const std::string& name : *names)
      if (name.empty()) fx.barrier = true;
  if (fx.writes.empty() && fx.changes.empty() && fx.removes.empty()) fx.barrier = true;
  return fx;
}

class Groups {
 public:
  size_t add() {
    parent_.push_back(parent_.size());
    return parent_.size() - 1;
  }
  size_t root(size_t n) {
    while (parent_[n] != n) n = parent_[n] = parent_[parent_[n]];
    return n;
  }
  void join(size_t a, size_t b) { parent_[root(a)] = root(b); }

 private:
  std::vector<size_t> parent_;
};

// Builds one stretch at a time; the latest version of each name made in it
// belongs to the command (by position in the stretch) that made it.
class StretchBuilder {
 public:
  // False when the command must run alone: it erases or renames away a
  // raster that the stretch did not make. (A change of one goes to the
  // group's own copy, of its header alone where only the header changes.)
  // So does a rename of one the stretch only changed: alone it moves the
  // file made before at once, so that a new raster under the old name gets
  // a file of its own spelling; a group's rename leaves that file there.
  bool fits(const Effects& fx) const {
    for (const std::string& name : fx.removes) {
      if (made_.find(raster_key(name)) == made_.end()) return false;
      if (fx.moves && written_.count(raster_key(name)) == 0) return false;
    }
    return true;
  }

  // True when the stretch should end before the command: a second al onto
  // one base made in it. The sheet tools align every sheet onto the first;
  // joined to it, all their chains would be one group.
  bool starts_anew(const Effects& fx) const {
    return !fx.align_base.empty() && aligned_onto_.count(raster_key(fx.align_base)) > 0;
  }

  void add(const PlannedCommand& command, const Effects& fx) {
    if (!fx.align_base.empty() && made_.count(raster_key(fx.align_base)) > 0)
      aligned_onto_.insert(raster_key(fx.align_base));
    const size_t n = groups_.add();
    commands_.push_back(command);
    area_wide_.push_back(fx.area_wide);
    std::set<std::string>& named = named_.emplace_back();
    for (const auto* names : {&fx.reads, &fx.writes, &fx.changes, &fx.removes, &fx.checks})
      for (const std::string& name : *names) named.insert(raster_key(name));
    auto depend = [&](const std::string& name) {
      auto it = made_.find(raster_key(name));
      if (it != made_.end()) groups_.join(n, it->second);
    };
    for (const auto* names : {&fx.reads, &fx.changes, &fx.removes, &fx.checks})
      for (const std::string& name : *names) depend(name);
    for (const auto* names : {&fx.writes, &fx.changes, &fx.removes})
      for (const std::string& name : *names) made_[raster_key(name)] = n;
    for (const std::string& name : fx.writes) written_.insert(raster_key(name));
  }

  // Closes the stretch; keeps it when it has two groups or more.
  void close(std::vector<Stretch>& out) {
    std::map<size_t, int> ids;
    Stretch s;
    // Per group: whether it holds an area-wide command, and its commands.
    std::vector<std::pair<bool, int>> work;
    // Names that some later command of the stretch names, from the end.
    std::set<std::string> later;
    for (size_t n = commands_.size(); n-- > 0;) {
      bool contained = true;
      for (const std::string& key : named_[n]) contained = contained && !later.count(key);
      commands_[n].failure_contained = contained;
      later.insert(named_[n].begin(), named_[n].end());
    }
    for (size_t n = 0; n < commands_.size(); ++n) {
      const size_t r = groups_.root(n);
      auto [it, fresh] = ids.emplace(r, static_cast<int>(ids.size()));
      if (fresh) work.emplace_back(false, 0);
      auto& [area, commands] = work[static_cast<size_t>(it->second)];
      area = area || area_wide_[n];
      ++commands;
      commands_[n].group = it->second;
      s.commands.push_back(commands_[n]);
    }
    s.groups = static_cast<int>(ids.size());
    s.start_order.resize(work.size());
    std::iota(s.start_order.begin(), s.start_order.end(), 0);
    std::stable_sort(s.start_order.begin(), s.start_order.end(), [&](int a, int b) {
      return work[static_cast<size_t>(a)] > work[static_cast<size_t>(b)];
    });
    for (const auto& [area, commands] : work) s.long_groups += area ? 1 : 0;
    // Where most groups hold one (a boundary rasterised for every sheet),
    // none stands out: they share the cores alike.
    if (s.long_groups * 4 > s.groups) s.long_groups = 0;
    if (s.groups >= 2) out.push_back(std::move(s));
    *this = StretchBuilder();
  }

 private:
  std::vector<PlannedCommand> commands_;
  std::vector<bool> area_wide_;
  std::vector<std::set<std::string>> named_;  // each command's raster keys
  Groups groups_;
  std::map<std::string, size_t> made_;
  std::set<std::string> aligned_onto_;  // bases made here that an al aligned onto
  std::set<std::string> written_;       // names made anew here, not only changed
};

size_t next_command_line(const std::vector<std::string>& lines, size_t from) {
  std::string word, rest;
  while (from < lines.size() && !parse_command_line(lines[from], word, rest)) ++from;
  return from;
}

}  // namespace

std::vector<Stretch> plan_script(const std::vector<std::string>& lines) {
  std::vector<Stretch> stretches;
  StretchBuilder current;
  for (size_t i = next_command_line(lines, 0); i < lines.size();) {
    std::string word, rest;
    parse_command_line(lines[i], word, rest);
    if (word == "q" || word == "Q") break;
    const size_t end = next_command_line(lines, i + 1);
    const Effects fx = effects_of(word, rest, lines, i, end);
    if (current.starts_anew(fx)) current.close(stretches);
    if (fx.barrier || !current.fits(fx)) {
      current.close(stretches);
    } else {
      current.add(PlannedCommand{i, end, 0}, fx);
    }
    i = end;
  }
  current.close(stretches);
  return stretches;
}

}  // namespace vorn::host
