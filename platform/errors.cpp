/*
 * Maps errno values to DOS error numbers and throws them with a readable reason. The RuntimeError
 * constructor already puts "Runtime error N: " before the reason, so what() is the complete report
 * line, while reason() stays without it.
 */
#include "platform/errors.hpp"

#include <cerrno>
#include <cstring>

namespace vorn {

RuntimeError::RuntimeError(int code, const std::string& reason)
    : std::runtime_error("Runtime error " + std::to_string(code) + ": " + reason),
      code_(code),
      reason_(reason) {}

int runtime_code_for_errno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDiskWriteError;
    case EIO:
      return kDiskReadError;
    // Anything not listed, such as EACCES or EEXIST, becomes 5.
    default:
      return kAccessDenied;
  }
}

void throw_io_error(int err, const std::string& what, const std::string& name) {
  throw RuntimeError(runtime_code_for_errno(err), what + " " + name + ": " + std::strerror(err));
}

std::string runtime_error_report(const RuntimeError& error) { return error.what(); }

}  // namespace vorn
