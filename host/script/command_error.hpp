#pragma once
// The failure of one command: the interpreter reports it and goes on at the
// next "Command:" line. Every layer of the engine throws it.
#include <stdexcept>
#include <string>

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

}  // namespace vorn::host
