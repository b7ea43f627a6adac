#pragma once
// The recording test host in a test's tree: installed as <host_dir>/vorn.exe,
// the files it is planned to leave on each run, and what each run recorded.
#include <string>

namespace vorn::test {

// Creates `host_dir` and copies the built recording host into it as vorn.exe.
void install_recording_host(const std::string& host_dir);
// A file run `run` of the host copies into its current directory.
void plan_host_file(const std::string& host_dir, int run, const std::string& name,
                    const std::string& contents);
// How run `run` of the host ends: "exit 2", "signal 9", "interrupt", "terminate".
void plan_host_end(const std::string& host_dir, int run, const std::string& how);
// How many runs the host has recorded: argv-1.txt, argv-2.txt, ... with no gap.
int recorded_host_runs(const std::string& host_dir);
// The script of run `run`; "" when that run did not happen.
std::string recorded_script(const std::string& host_dir, int run);
// The arguments of run `run`, one a line.
std::string recorded_arguments(const std::string& host_dir, int run);

}  // namespace vorn::test
