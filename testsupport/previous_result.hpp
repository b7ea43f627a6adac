#pragma once
// Fault cases of whole runs: an earlier run's result in the work directory,
// the ways a host run is made to fail, and the check that a failed run left
// that result exactly as it was.
#include <map>
#include <string>
#include <vector>

namespace vorn::test {

// <stem>.VRN, .TIF, .TFW, .GIS and .TRL in `dir`, each with bytes of its own
// (a NUL and a CR LF among them); returns name -> contents.
std::map<std::string, std::string> put_previous_result(const std::string& dir,
                                                       const std::string& stem);
// Every file of `previous` in `dir` byte for byte, nothing moved aside left
// behind (no name starting with ".") and no half-written host file (".$$$").
void expect_previous_result(const std::string& dir,
                            const std::map<std::string, std::string>& previous);

// A way to make a host run fail, and the cause the tool then names.
struct HostFailure {
  const char* plan;   // for plan_host_end
  const char* cause;  // after "The host vorn.exe failed running <script>: "
};
// Killed, crashed, over the file-size limit, interrupted, the tool itself
// terminated (SIGTERM, which it passes on), status 2.
const std::vector<HostFailure>& host_failures();

// The console's end after a failed run of `script` in a tool whose fatal
// stop ends its line (MORVIK) or not.
std::string failed_host_ending(const std::string& script, const std::string& cause,
                               bool line_after_enter);

}  // namespace vorn::test
