#pragma once
// The engine's run: reads a command script and executes its commands.
#include <iosfwd>
#include <string>
#include <vector>

namespace vorn::host {

// Registers every command the engine knows (idempotent).
void register_all_commands();

// Runs the script text. Each command's failure is one line on `err` naming
// the command, the script line and the reason; the run goes on at the next
// "Command:" line. Returns 0 when every command succeeded and the script
// ended with "Command: q", else 1. With `terminal`, a command that runs over
// a second shows its percentage on `err` while it runs.
int run_script_text(const std::string& text, const std::string& host_dir, std::ostream& out,
                    std::ostream& err, bool terminal = false);

// The program: `args` are the command-line arguments after the program name.
int run_engine(const std::vector<std::string>& args, const std::string& host_dir, std::ostream& out,
               std::ostream& err, bool terminal = false);

// The directory of the running executable, with a trailing '/'.
std::string own_directory();

}  // namespace vorn::host
