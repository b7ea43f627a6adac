#include "morvik/command_line.hpp"

#include <cctype>
#include <optional>

#include "common/arguments.hpp"

namespace vorn::morvik {

namespace {

constexpr size_t kArgumentCount = 7;

[[noreturn]] void usage(MorvikState& state) {
  Console& c = state.console;
  c.line();
  c.line("USAGE: MORVIK <in file> <out file> <CD Drive> <Datum (27 or 83)>");
  c.line("<Output Type: Vorn/Gis-erdas/Tiff)) <Clip Y/N> <buffer in meters)");
  c.line("EXAMPLE: MORVIK PARK PARKDRG E 27 T Y 10");
  throw ImmediateExit{};
}

void complain(MorvikState& state, const std::string& message, const std::string& argument) {
  state.console.line();
  state.console.line(message + argument);
}

char first_upper(const std::string& text) {
  return text.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

}  // namespace

void read_command_line(MorvikState& state, const std::vector<std::string>& args) {
  if (args.size() < kArgumentCount) usage(state);
  state.boundary_argument = args[0];
  parse_boundary_argument(state, args[0]);
  state.output_name = output_name_from_argument(args[1]);
  state.drive_letter = args[2].empty() ? ' ' : args[2][0];

  bool accepted = true;
  // A datum that does not fit 16 bits is as wrong as any other.
  std::optional<int16_t> datum = parse_int16(args[3]);
  if (datum && (*datum == 27 || *datum == 83)) {
    state.datum = *datum;
    state.result_datum = *datum;
  } else {
    complain(state, "Invalid DATUM (27 or 83): ", args[3]);
    accepted = false;
  }

  char type = first_upper(args[4]);
  if (type == 'E' || type == 'G' || type == 'T') {
    state.output_type = type;
  } else {
    complain(state, "Output Type (E/G/T): ", args[4]);
    accepted = false;
  }

  char clip = first_upper(args[5]);
  if (clip == 'Y' || clip == 'N') {
    state.clip_requested = clip == 'Y';
  } else {
    complain(state, "Invalid Clip Option (Y or N): ", args[5]);
    accepted = false;
  }

  std::optional<int16_t> buffer = parse_int16(args[6]);
  if (buffer && *buffer >= 0) {
    state.buffer_width = *buffer;
    state.buffer_on = *buffer > 0;
  } else {
    complain(state, "Invalid buffer size ", args[6]);
    accepted = false;
  }

  if (!accepted) usage(state);
}

}  // namespace vorn::morvik
