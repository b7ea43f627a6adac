#include "kelpan/command_line.hpp"

#include <cctype>

#include "common/arguments.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"

namespace vorn::kelpan {

namespace {

constexpr size_t kRequiredArguments = 7;
// An optional directory argument given as "#" keeps the environment's value.
constexpr const char* kKeepSetting = "#";

// The first character upper-cased; an empty argument counts as a blank.
char option_letter(const std::string& argument) {
  return argument.empty()
             ? ' '
             : static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0])));
}

void argument_message(KelpanState& state, const char* text, const std::string& argument) {
  state.console.line();
  state.console.line(text + argument);
}

// Y or N into `flag`; anything else is reported.
bool yes_no(KelpanState& state, const std::string& argument, const char* message, bool& flag) {
  const char letter = option_letter(argument);
  if (letter == 'Y' || letter == 'N') {
    flag = letter == 'Y';
    return true;
  }
  argument_message(state, message, argument);
  return false;
}

}  // namespace

bool parse_command_line(KelpanState& state, const std::vector<std::string>& args) {
  if (args.size() < kRequiredArguments) return false;
  state.in_file_argument = args[0];
  parse_boundary_argument(state, args[0]);
  state.output_name = output_name_from_argument(args[1]);

  bool valid = true;
  const std::string& data = args[2];
  if (data.empty()) {
    valid = false;
  } else if (data.size() == 1) {
    state.data_dir = data + ":\\DATA";  // a CD-ROM drive letter
  } else {
    state.data_dir = data.back() == '\\' ? data.substr(0, data.size() - 1) : data;
  }

  std::optional<int16_t> cell = parse_int16(args[3]);
  if (cell && *cell >= 1) {
    state.cell_size = *cell;
  } else {
    argument_message(state, "Invalid cell size ", args[3]);
    valid = false;
  }

  std::optional<int32_t> datum = parse_int32(args[4]);
  if (datum && (*datum == 27 || *datum == 83)) {
    state.datum = *datum;
    state.result_datum = static_cast<int16_t>(*datum);
  } else {
    argument_message(state, "Invalid DATUM (27 or 83): ", args[4]);
    valid = false;
  }

  const char type = option_letter(args[5]);
  if (type == 'E' || type == 'G' || type == 'T') {
    state.output_type = type;
  } else {
    argument_message(state, "Output Type (E/G/T): ", args[5]);
    valid = false;
  }

  valid &= yes_no(state, args[6], "Invalid Clip Option (Y or N): ", state.clip_requested);
  if (args.size() >= 8)
    valid &= yes_no(state, args[7], "Invalid STRETCH (Y or N): ", state.stretch_requested);

  if (args.size() >= 9) {
    std::optional<int16_t> buffer = parse_int16(args[8]);
    if (buffer && *buffer >= 0) {
      state.buffer_width = *buffer;
      state.buffer_on = *buffer > 0;
    } else {
      argument_message(state, "Invalid buffer size ", args[8]);
      valid = false;
    }
  }

  if (args.size() >= 10 && args[9] != kKeepSetting) state.doqfirst_dir = args[9];
  if (args.size() >= 11 && args[10] != kKeepSetting) state.doqsrc_dir = args[10];
  if (args.size() >= 12 && args[11] != kKeepSetting) set_host_dir(state, args[11]);
  return valid;
}

void usage_stop(KelpanState& state) {
  Console& c = state.console;
  c.line();
  c.line("USAGE: KELPAN <in file> <out file> <CD Data> <Cell Size> <Datum (27 or 83)>");
  c.line("<Output Type: Vorn/Gis-erdas/Tiff> <Clip Y/N> <Stretch  Y/N> <buffer in meters>");
  c.line("(DOQFIRST> <DOQSRC>");
  c.line("EXAMPLE: KELPAN BOUNDARY DOQ2M E 2 83 G Y Y 10");
  fatal_stop();
}

}  // namespace vorn::kelpan
