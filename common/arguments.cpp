/*
 * Turns command-line arguments into settings of a RunState. The option parsers share one pattern:
 * they check the text, store the value and return true, or print a message with the argument and
 * return false with the state's settings untouched. The boundary argument is different, because a
 * bad one ends the run there instead of returning. Numbers go through one range-checked parser,
 * and letters through option_letter(), which ignores case.
 */
#include "common/arguments.hpp"

#include <array>
#include <cctype>
#include <limits>

#include "common/frame.hpp"
#include "platform/path.hpp"

namespace vorn {

namespace {

// Optional sign, then at least one digit and nothing else, within [min, max].
std::optional<long long> parse_whole(std::string_view text, long long min, long long max) {
  size_t start = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    start = 1;
  }
  // Catches both empty text and a sign without digits.
  if (start == text.size()) return std::nullopt;
  long long value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Collects the magnitude without its sign. It may reach max + 1, because the lowest negative
    // number needs that: for 16 bits "-32768" passes through 32768 and is then negated, while a
    // plain "32768" fails the range check at the end.
    value = value * 10 + (c - '0');
    // Past the range already: stop before the sum can overflow.
    if (value > max + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < min || value > max) return std::nullopt;
  return value;
}

struct Extension {
  const char* text;
  BoundaryKind kind;
};

constexpr std::array<Extension, 3> kBoundaryExtensions = {{
    {"DGT", BoundaryKind::dgt},
    {"DXF", BoundaryKind::dxf},
    {"SHP", BoundaryKind::shape},
}};

// Sets the kind and the one name that belongs to it; the names of the other kinds keep their
// values.
void set_boundary(RunState& state, BoundaryKind kind, const std::string& name) {
  state.boundary_kind = kind;
  switch (kind) {
    case BoundaryKind::dgt:
      state.dgt_name = name;
      break;
    case BoundaryKind::dxf:
      state.dxf_name = name;
      break;
    case BoundaryKind::shape:
      state.shp_name = name;
      break;
    case BoundaryKind::none:
      break;
  }
}

}  // namespace

std::optional<int16_t> parse_int16(std::string_view text) {
  auto v =
      parse_whole(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int16_t>(*v);
}

std::optional<int32_t> parse_int32(std::string_view text) {
  auto v =
      parse_whole(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

void parse_boundary_argument(RunState& state, std::string_view argument) {
  const Text61 name(upper(argument));
  const std::string& text = name.str();
  if (text.find('.') == std::string::npos) {
    for (const Extension& e : kBoundaryExtensions) {
      std::string candidate = text + "." + e.text;
      if (file_exists(candidate)) {
        set_boundary(state, e.kind, candidate);
        return;
      }
    }
    // None of the three files exists. The .DGT name is used for the missing file, and the tool's
    // profile decides how the run ends.
    file_found(state, text + ".DGT");
    if (state.profile.missing_boundary_stop == StopForm::at_once) throw ImmediateExit{};
    fatal_stop();
  }
  // A dot must start a three-letter extension.
  if (text.size() >= 4 && text[text.size() - 4] == '.') {
    std::string_view extension = std::string_view(text).substr(text.size() - 3);
    for (const Extension& e : kBoundaryExtensions) {
      if (extension == e.text && file_exists(text)) {
        set_boundary(state, e.kind, text);
        return;
      }
    }
  }
  // An unknown extension and a missing file end in the same message.
  fatal_message(state, "Not a valid <in file> : " + text);
}

std::string output_name_from_argument(std::string_view argument) {
  std::string name = upper(argument);
  // The length test asks for something before the extension: "area.vrn" is kept as AREA.VRN, while
  // "vrn" alone becomes VRN.VRN.
  if (name.size() > 4 && name.compare(name.size() - 3, 3, "VRN") == 0) return name;
  return name + ".VRN";
}

// Only the first character counts, so "yes" and "Y" are the same. Empty text gives a blank, which
// matches no option. The cast is needed because toupper is undefined for negative char values.
char option_letter(std::string_view argument) {
  return argument.empty()
             ? ' '
             : static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0])));
}

void argument_message(RunState& state, std::string_view message, std::string_view argument) {
  state.console.line();
  state.console.line(std::string(message) + std::string(argument));
}

// `flag` changes only on a valid answer, so a default set earlier survives a wrong one.
bool parse_yes_no(RunState& state, std::string_view argument, std::string_view message,
                  bool& flag) {
  const char letter = option_letter(argument);
  if (letter == 'Y' || letter == 'N') {
    flag = letter == 'Y';
    return true;
  }
  argument_message(state, message, argument);
  return false;
}

bool parse_clip_argument(RunState& state, std::string_view argument) {
  return parse_yes_no(state, argument, "Invalid Clip Option (Y or N): ", state.clip_requested);
}

bool parse_buffer_argument(RunState& state, std::string_view argument) {
  const std::optional<int16_t> width = parse_int16(argument);
  if (!width || *width < 0) {
    argument_message(state, "Invalid buffer size ", argument);
    return false;
  }
  state.buffer_width = *width;
  // A width of 0 is valid and switches the buffer off. Negative widths and those beyond 16 bits,
  // such as 40000, were refused above.
  state.buffer_on = *width > 0;
  return true;
}

bool parse_datum_argument(RunState& state, std::string_view argument) {
  // A number past 32 bits is as wrong as any other.
  const std::optional<int32_t> datum = parse_int32(argument);
  if (!datum || (*datum != 27 && *datum != 83)) {
    argument_message(state, "Invalid DATUM (27 or 83): ", argument);
    return false;
  }
  // The narrowing cannot lose anything, as the value is 27 or 83 by now.
  state.result_datum = static_cast<int16_t>(*datum);
  return true;
}

bool parse_output_type_argument(RunState& state, std::string_view argument) {
  const char type = option_letter(argument);
  if (type != 'E' && type != 'G' && type != 'T') {
    argument_message(state, "Output Type (E/G/T): ", argument);
    return false;
  }
  state.output_type = type;
  return true;
}

// "#" holds the place of an argument that is left out, so later ones can still be given. For the
// arguments "A" and "#", index 0 is given and indexes 1 and 2 are not.
bool argument_given(const std::vector<std::string>& args, size_t index) {
  return args.size() > index && args[index] != "#";
}

}  // namespace vorn
