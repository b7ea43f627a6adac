#pragma once
// The engine's command dialogue. A command asks its prompts in order; each
// answer is the text after the prompt on the next script line. A script line
// that does not answer the prompt, a missing or unusable input: the command
// throws CommandError and the interpreter goes on at the next "Command:" line.
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/script/command_error.hpp"
#include "host/script/progress.hpp"

namespace vorn::host {

// The answers of the current command, one script line each.
class Dialogue {
 public:
  virtual ~Dialogue() = default;
  // The answer to `prompt` (compared without regard to case or runs of blanks;
  // "Description:" alone is an empty answer). Throws CommandError otherwise.
  virtual std::string ask(std::string_view prompt) = 0;
  // Like ask, for a prompt that may be left out: nullopt-like empty result and
  // false when the next line does not answer it (it is then not consumed).
  virtual bool ask_optional(std::string_view prompt, std::string& answer) = 0;
  virtual int line_number() const = 0;
  // The next `count` lines of the script after the answers read so far,
  // blank lines left out; fewer at its end, none where there is no script.
  virtual std::vector<std::string> lines_ahead(size_t count) const {
    (void)count;
    return {};
  }
};

class Workspace;  // host/store/workspace.hpp

struct CommandContext {
  Dialogue& dialogue;
  Workspace& workspace;
  std::string inline_args;  // text after the command word on its own line
  std::string host_dir;     // the engine's own directory, with a trailing '/'
  std::ostream& log;        // one line per command saying what it made
  // Share of the command done; silent unless the engine shows a percentage.
  Progress progress{};
  // Notices about the input that do not stop the command (the engine's stderr).
  std::ostream* notes = nullptr;
};

// Where a command's notices go: ctx.notes, else the standard error stream.
std::ostream& notes_of(const CommandContext& ctx);

using CommandFn = std::function<void(CommandContext&)>;

// Registers a command word (matched without regard to case).
void register_command(std::string_view word, CommandFn fn);
const CommandFn* find_command(std::string_view word);

}  // namespace vorn::host
