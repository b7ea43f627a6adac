/*
 * Works with the recording host purely through files: plans are written before a run and records
 * read after it. Runs are numbered from 1, and the names must match those the host itself uses.
 */
#include "testsupport/recording_host.hpp"

#include <filesystem>

#include "testsupport/support.hpp"

namespace vorn::test {

namespace fs = std::filesystem;

namespace {

std::string record_path(const std::string& host_dir, const std::string& name, int run,
                        const char* extension) {
  return host_dir + "/record/" + name + "-" + std::to_string(run) + extension;
}

}  // namespace

void install_recording_host(const std::string& host_dir) {
  make_dirs(host_dir);
  const std::string program = host_dir + "/vorn.exe";
  // This must be a copy, since the host finds its directory from its own resolved executable path
  // and a link would lead back to the build tree. An existing vorn.exe makes the copy throw, so
  // install once per directory.
  fs::copy_file(built_program("testhost/testhost"), program);
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
}

void plan_host_file(const std::string& host_dir, int run, const std::string& name,
                    const std::string& contents) {
  write_file(host_dir + "/plan/run-" + std::to_string(run) + "/" + name, contents);
}

void plan_host_end(const std::string& host_dir, int run, const std::string& how) {
  write_file(host_dir + "/plan/end-" + std::to_string(run) + ".txt", how + "\n");
}

// Counts argument files because the host writes one even without arguments, and before it carries
// out a planned failure.
int recorded_host_runs(const std::string& host_dir) {
  int n = 0;
  while (file_exists(record_path(host_dir, "argv", n + 1, ".txt"))) ++n;
  return n;
}

std::string recorded_script(const std::string& host_dir, int run) {
  const std::string path = record_path(host_dir, "run", run, ".vrc");
  return file_exists(path) ? read_file(path) : std::string();
}

std::string recorded_arguments(const std::string& host_dir, int run) {
  return read_file(record_path(host_dir, "argv", run, ".txt"));
}

}  // namespace vorn::test
