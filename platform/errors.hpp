#pragma once
// Run-time errors: a failed checked file operation, an overflow or a range
// violation ends the program with "Runtime error N" and exit code N.
#include <stdexcept>
#include <string>

namespace vorn {

enum RuntimeCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kRangeCheck = 201,
  kArithmeticOverflow = 215,
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int code, const std::string& reason);
  int code() const { return code_; }
  const std::string& reason() const { return reason_; }

 private:
  int code_;
  std::string reason_;
};

// The DOS error number for an errno value from an open, read or write.
int runtime_code_for_errno(int err);

// Throws the run-time error for errno `err` while doing `what` on `name`.
[[noreturn]] void throw_io_error(int err, const std::string& what, const std::string& name);

// "Runtime error N: reason" as the report line on stderr.
std::string runtime_error_report(const RuntimeError& error);

}  // namespace vorn
