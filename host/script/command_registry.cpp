#include <iostream>
#include <map>
#include <string>

#include "host/script/command.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// The command table is filled once at start-up by the register functions;
// the interface has no table argument, so it lives here.
std::map<std::string, CommandFn>& table() {
  static std::map<std::string, CommandFn> commands;
  return commands;
}

}  // namespace

std::ostream& notes_of(const CommandContext& ctx) { return ctx.notes ? *ctx.notes : std::cerr; }

void throw_write_failure(const RuntimeError& e, const std::string& text) {
  if (e.code() == kDiskWriteError) throw RuntimeError(kDiskWriteError, text);
  throw CommandError(text);
}

void register_command(std::string_view word, CommandFn fn) { table()[upper(word)] = std::move(fn); }

const CommandFn* find_command(std::string_view word) {
  auto it = table().find(upper(word));
  return it == table().end() ? nullptr : &it->second;
}

}  // namespace vorn::host
