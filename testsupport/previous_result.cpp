/*
 * Plants a known earlier result, lists ways for a host run to fail, and checks the directory
 * afterwards. The map from put_previous_result has to be kept until after the run, since
 * expect_previous_result compares the files with it.
 */
#include "testsupport/previous_result.hpp"

#include <gtest/gtest.h>

#include "testsupport/support.hpp"

namespace vorn::test {

std::map<std::string, std::string> put_previous_result(const std::string& dir,
                                                       const std::string& stem) {
  std::map<std::string, std::string> files;
  for (const char* extension : {"VRN", "TIF", "TFW", "GIS", "TRL"}) {
    const std::string name = stem + "." + extension;
    // The NUL is appended as a string of its own because inside a literal it would end the text
    // early.
    std::string bytes = std::string("previous ") + extension + std::string(1, '\0') + "\r\n\xff";
    write_file(dir + "/" + name, bytes);
    files[name] = bytes;
  }
  return files;
}

void expect_previous_result(const std::string& dir,
                            const std::map<std::string, std::string>& previous) {
  for (const auto& [name, bytes] : previous) {
    // A missing file ends the whole check here; differing bytes are reported and the loop goes on.
    ASSERT_TRUE(file_exists(dir + "/" + name)) << name;
    EXPECT_EQ(read_file(dir + "/" + name), bytes) << name;
  }
  for (const std::string& name : list_dir(dir)) {
    EXPECT_NE(name[0], '.') << name;
    // The half of a file the host was writing when it failed.
    EXPECT_FALSE(name.size() >= 4 && name.substr(name.size() - 4) == ".$$$") << name;
  }
}

const std::vector<HostFailure>& host_failures() {
  // Each plan is text the recording host parses, so signals are given by their Linux numbers.
  static const std::vector<HostFailure> failures = {
      {"signal 9", "SIGKILL"}, {"signal 11", "SIGSEGV"}, {"signal 25", "SIGXFSZ"},
      {"interrupt", "SIGINT"}, {"terminate", "SIGTERM"}, {"exit 2", "exit status 2"},
  };
  return failures;
}

std::string failed_host_ending(const std::string& script, const std::string& cause,
                               bool line_after_enter) {
  return "\nThe host vorn.exe failed running " + script + ": " + cause +
         "\n\nPress ENTER to continue..." + (line_after_enter ? "\n" : "");
}

}  // namespace vorn::test
