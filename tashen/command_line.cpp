#include "tashen/command_line.hpp"

#include "common/arguments.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "platform/process.hpp"
#include "tashen/scales.hpp"

namespace vorn::tashen {

namespace {

bool parse_scale(TashenState& state, const std::string& argument) {
  // A failed conversion, or a value beyond 16 bits, counts as 0: no such scale.
  std::optional<ScaleRow> row = scale_for_argument(parse_int16(argument).value_or(0));
  if (!row) {
    argument_message(state, "Invalid SCALE size ", argument);
    return false;
  }
  apply_scale(state, *row);
  return true;
}

}  // namespace

void read_sheet_roots(TashenState& state) {
  state.drgsrc_dir = environment_value("DRGSRC");
  state.drgfirst_dir = environment_value("DRGFIRST");
}

bool parse_tashen_arguments(TashenState& state, const std::vector<std::string>& args) {
  if (args.size() < 4) return false;
  state.boundary_argument = args[0];
  parse_boundary_argument(state, args[0]);
  state.output_name = output_name_from_argument(args[1]);
  bool accepted = parse_clip_argument(state, args[2]);
  accepted = parse_buffer_argument(state, args[3]) && accepted;
  // Positions 5 to 8 accept "#" to keep the default or environment value.
  if (argument_given(args, 4)) state.drgfirst_dir = args[4];
  if (argument_given(args, 5)) state.drgsrc_dir = args[5];
  apply_scale(state, kScale24);
  if (argument_given(args, 6)) accepted = parse_scale(state, args[6]) && accepted;
  // A DEVICES path; an empty one leaves no host directory.
  if (argument_given(args, 7)) state.host_dir = devices_parent(args[7]);
  return accepted;
}

void usage_stop(TashenState& state) {
  Console& c = state.console;
  c.line();
  c.line("USAGE: TASHEN <in file> <out file> <Clip Y/N> <buffer in meters)");
  c.line("       <DRGFIRST> <DRGSRC> <Scale>");
  c.line("EXAMPLE: TASHEN THEPOLY NEWDRG 100 N 0");
  c.line("Valid values for SCALE are: 24, 100, and 250 (24 is the default)");
  fatal_stop();
}

}  // namespace vorn::tashen
