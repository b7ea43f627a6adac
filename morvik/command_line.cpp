/*
 * Turns the positional arguments into run settings, storing names and drive first and then running
 * four parsers that each report acceptance. Any refusal ends in the usage text and an
 * ImmediateExit.
 */
#include "morvik/command_line.hpp"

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

}  // namespace

void read_command_line(MorvikState& state, const std::vector<std::string>& args) {
  if (args.size() < kArgumentCount) usage(state);
  state.boundary_argument = args[0];
  parse_boundary_argument(state, args[0]);
  state.output_name = output_name_from_argument(args[1]);
  state.drive_letter = args[2].empty() ? ' ' : args[2][0];

  bool accepted = parse_datum_argument(state, args[3]);
  if (accepted) state.datum = state.result_datum;
  // &= still calls the parser after an earlier refusal, so one run shows the complaints for
  // several arguments; && would stop at the first.
  accepted &= parse_output_type_argument(state, args[4]);
  accepted &= parse_clip_argument(state, args[5]);
  accepted &= parse_buffer_argument(state, args[6]);
  if (!accepted) usage(state);
}

}  // namespace vorn::morvik
