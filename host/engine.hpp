#pragma once
// The engine's run: reads a command script and executes its commands.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vorn::host {

// Registers every command the engine knows (idempotent).
void register_all_commands();

// How a run ends: every command succeeded; one or more failed but the script
// ran to its end; the engine could not go on (no script, no disk room or
// memory for a raster, a result that could not be written, an internal
// error).
inline constexpr int kEngineCompleted = 0;
inline constexpr int kEngineCommandFailed = 1;
inline constexpr int kEngineCannotGoOn = 2;

// How the commands of a script run: independent ones at once (unless
// VORN_ENGINE_SEQUENTIAL is set), or one after another. The results, every
// line on `out` and `err` and its order, and the exit status are the same.
enum class Execution { as_configured, sequential, dataflow };

// Runs the script text. Each command's failure is one line on `err` naming
// the command, the script line and the reason; the run goes on at the next
// "Command:" line, unless the failure leaves the engine unable to go on: then
// no further command runs, nothing is written, and the last line on `err`
// names the script, the line and the cause. Returns 0 when every command
// succeeded and the script ended with "Command: q", 1 when some failed, 2
// when it could not go on. With `terminal`, a command that runs over a second
// shows its percentage on `err` while it runs.
int run_script_text(const std::string& text, const std::string& host_dir, std::ostream& out,
                    std::ostream& err, bool terminal = false,
                    const std::string& script_name = "script",
                    Execution execution = Execution::as_configured);

// The program: `args` are the command-line arguments after the program name.
// Before the script it removes the temporaries a killed run left in the
// current directory.
int run_engine(const std::vector<std::string>& args, const std::string& host_dir, std::ostream& out,
               std::ostream& err, bool terminal = false);

// The directory of the running executable, with a trailing '/'.
std::string own_directory();

}  // namespace vorn::host
