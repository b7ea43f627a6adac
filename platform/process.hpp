#pragma once
// Starting a program: posix_spawn with the one argument, no shell, and a wait
// for it to end.
#include <string>
#include <string_view>

namespace vorn {

// Runs the program named by a DOS path with `argument` as its only argument,
// in the current directory, and waits. Returns its exit status, or -1 when it
// could not be started or did not exit normally.
int run_program(std::string_view dos_program, std::string_view argument);

// The value of an environment variable, empty when unset.
std::string environment_value(const char* name);

// Process-wide settings every program of the system makes first: a write past
// the file size limit must fail with an error, not kill the process.
void prepare_process();

}  // namespace vorn
