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

#include "host/progress.hpp"
#include "host/raster.hpp"
#include "platform/errors.hpp"

namespace vorn::host {

class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed write of a command's file, from the run-time error `e`: with no
// disk room or past the file-size limit the engine cannot go on, so a disk
// write error stays a run-time error (with `text` as its reason); any other
// is the command's failure.
[[noreturn]] void throw_write_failure(const RuntimeError& e, const std::string& text);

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
  // A raster whose cells are those its outline paints on the outline's
  // lattice, with the raster's offsite value outside: it costs no cell
  // until a command reads them through get (header edits keep it so).
  // This one paints them at once.
  virtual void put_unpainted(std::string_view name, Raster raster);
  struct Unpainted {
    const Raster* raster;  // header and outline, no cells
    uint8_t offsite;       // the value painted outside the outline
  };
  // The raster `name` while its cells are still unpainted, for a command that
  // reads them a few rows at a time; nullopt otherwise.
  virtual std::optional<Unpainted> unpainted(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
  // Writes every raster that changed to its file.
  virtual void flush() = 0;
};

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
