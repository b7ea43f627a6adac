#pragma once
// A scripted dialogue and an in-memory workspace for running the import,
// zone-change and raster commands directly in tests.
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/script/command.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/store/raster.hpp"
#include "host/store/workspace.hpp"
#include "platform/path.hpp"

namespace vorn::host::test {

// Answers the prompts in the order given, through the engine's own script
// dialogue: each pair is the script line "<prompt> <answer>" after a command
// line, so a prompt matches, or fails the command, exactly as in a script.
class ScriptedDialogue : public Dialogue {
 public:
  explicit ScriptedDialogue(const std::vector<std::pair<std::string, std::string>>& lines)
      : lines_(script_lines(lines)), dialogue_(lines_, 0) {}

  std::string ask(std::string_view prompt) override { return dialogue_.ask(prompt); }
  bool ask_optional(std::string_view prompt, std::string& answer) override {
    return dialogue_.ask_optional(prompt, answer);
  }
  int line_number() const override { return dialogue_.line_number(); }
  bool all_answered() const { return dialogue_.position() == lines_.size(); }

 private:
  static std::vector<std::string> script_lines(
      const std::vector<std::pair<std::string, std::string>>& answers) {
    std::vector<std::string> lines = {"Command: test"};
    for (const auto& [prompt, answer] : answers) lines.push_back(prompt + " " + answer);
    return lines;
  }

  std::vector<std::string> lines_;
  ScriptDialogue dialogue_;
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
      : dialogue(lines), workspace(ws) {}
};

}  // namespace vorn::host::test
