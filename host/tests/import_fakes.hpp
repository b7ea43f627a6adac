#pragma once
// A scripted dialogue and an in-memory workspace for running the import,
// zone-change and raster commands directly in tests.
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/script/command.hpp"
#include "host/store/raster.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host::test {

// Upper case, runs of blanks as one, no trailing blanks: the way the engine
// compares a prompt with a script line.
inline std::string prompt_key(std::string_view text) {
  std::string key;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (key.empty() || key.back() == ' ')) continue;
    key += blank ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// Answers the prompts in the order given; a prompt out of order fails the
// command as the script interpreter would.
class ScriptedDialogue : public Dialogue {
 public:
  explicit ScriptedDialogue(std::vector<std::pair<std::string, std::string>> lines)
      : lines_(std::move(lines)) {}

  std::string ask(std::string_view prompt) override {
    std::string answer;
    if (!ask_optional(prompt, answer)) {
      throw CommandError("expected \"" + std::string(prompt) + "\", script has \"" +
                         (next_ < lines_.size() ? lines_[next_].first : "<end>") + "\"");
    }
    return answer;
  }
  bool ask_optional(std::string_view prompt, std::string& answer) override {
    if (next_ >= lines_.size() || prompt_key(lines_[next_].first) != prompt_key(prompt)) {
      return false;
    }
    answer = lines_[next_++].second;
    return true;
  }
  int line_number() const override { return static_cast<int>(next_) + 1; }
  bool all_answered() const { return next_ == lines_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
  size_t next_ = 0;
};

class MemoryWorkspace : public Workspace {
 public:
  static std::string key(std::string_view name) {
    std::string k = vorn::upper(name);
    if (vorn::split_dos_path(k).second.find('.') == std::string::npos) k += ".VRN";
    return k;
  }
  bool exists(std::string_view name) override { return rasters_.count(key(name)) != 0; }
  const Raster& get(std::string_view name) override { return get_mutable(name); }
  Raster& get_mutable(std::string_view name) override {
    auto it = rasters_.find(key(name));
    if (it == rasters_.end()) throw CommandError("raster " + std::string(name) + " not found");
    return it->second;
  }
  void put(std::string_view name, Raster raster) override {
    rasters_[key(name)] = std::move(raster);
  }
  void erase(std::string_view name) override { rasters_.erase(key(name)); }
  void rename(std::string_view from, std::string_view to) override {
    Raster r = std::move(get_mutable(from));
    erase(from);
    put(to, std::move(r));
  }
  void flush() override {}

 private:
  std::map<std::string, Raster> rasters_;
};

// One command run: its dialogue, the workspace it fills and its log.
struct CommandRun {
  ScriptedDialogue dialogue;
  MemoryWorkspace& workspace;
  std::ostringstream log;
  CommandContext context{dialogue, workspace, "", "", log};

  CommandRun(MemoryWorkspace& ws, std::vector<std::pair<std::string, std::string>> lines)
      : dialogue(std::move(lines)), workspace(ws) {}
};

}  // namespace vorn::host::test
