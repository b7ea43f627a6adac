/*
 * Turns KELPAN's positional arguments into run settings and prints the usage text. Too few
 * arguments end the parsing before any setting is touched; after that a bad value only clears a
 * flag, so the remaining arguments are still read and can report their own errors.
 */
#include "kelpan/command_line.hpp"

#include "common/arguments.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"

namespace vorn::kelpan {

namespace {

constexpr size_t kRequiredArguments = 7;

}  // namespace

bool parse_command_line(KelpanState& state, const std::vector<std::string>& args) {
  if (args.size() < kRequiredArguments) return false;
  state.in_file_argument = args[0];
  parse_boundary_argument(state, args[0]);
  state.output_name = output_name_from_argument(args[1]);

  bool valid = true;
  const std::string& data = args[2];
  // A single character is taken as a drive: E becomes E:\DATA. A longer path loses one trailing
  // backslash, because locate_doq_file puts its own between directory and file name.
  if (data.empty()) {
    valid = false;
  } else if (data.size() == 1) {
    state.data_dir = data + ":\\DATA";  // a CD-ROM drive letter
  } else {
    state.data_dir = data.back() == '\\' ? data.substr(0, data.size() - 1) : data;
  }

  std::optional<int16_t> cell = parse_int16(args[3]);
  // Text that does not parse and numbers below 1 are refused alike.
  if (cell && *cell >= 1) {
    state.cell_size = *cell;
  } else {
    argument_message(state, "Invalid cell size ", args[3]);
    valid = false;
  }

  if (parse_datum_argument(state, args[4]))
    state.datum = state.result_datum;
  else
    valid = false;
  // The &= operator does not short-circuit, so each parser runs even when an earlier argument has
  // failed.
  valid &= parse_output_type_argument(state, args[5]);
  valid &= parse_clip_argument(state, args[6]);
  if (args.size() >= 8)
    valid &= parse_yes_no(state, args[7], "Invalid STRETCH (Y or N): ", state.stretch_requested);
  if (args.size() >= 9) valid &= parse_buffer_argument(state, args[8]);

  if (argument_given(args, 9)) state.doqfirst_dir = args[9];
  if (argument_given(args, 10)) state.doqsrc_dir = args[10];
  if (argument_given(args, 11)) set_host_dir(state, args[11]);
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
