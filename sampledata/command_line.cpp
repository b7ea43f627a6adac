/*
 * Turns the argument list into a CommandLine in one pass from left to right, where a repeated
 * option overwrites the earlier value. Numbers are checked for form only; their ranges are left to
 * generate(). Faults are thrown as std::invalid_argument.
 */
#include "sampledata/command_line.hpp"

#include <cstdlib>
#include <stdexcept>

namespace vorn::sample {

const char* const usage_text =
    "usage: vorn-sampledata [--radius M] [--margin M] [--overedge M] [--collar M] [--full]\n"
    "                       [--sheets-only] DIR\n"
    "  --radius M    mean radius of the area outline (default 900)\n"
    "  --margin M    products reach M metres beyond the outline's box (default 600)\n"
    "  --overedge M  quarter quads reach M metres beyond their cell (default 300)\n"
    "  --collar M    width of a national sheet's collar (default 400)\n"
    "  --full        whole quarter quads and sheets (large) instead of windows near the area\n"
    "  --sheets-only the topographic sheets and boundary files alone, no quarter quads\n";

namespace {

double number(const std::string& flag, const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "900m" is refused while "1e3" gives
  // 1000. Empty text needs its own test because there the stop is already the terminator.
  if (text.empty() || *end != '\0') throw std::invalid_argument(flag + " needs a number");
  return v;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so the loop does not read it again as an option. The value is
    // taken even if it starts with a dash: "--radius --full" fails in number().
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--radius") {
      cl.options.area_radius = number(a, value());
    } else if (a == "--margin") {
      cl.options.margin = number(a, value());
    } else if (a == "--overedge") {
      cl.options.overedge = number(a, value());
    } else if (a == "--collar") {
      cl.options.collar = number(a, value());
    } else if (a == "--full") {
      cl.options.full_sheets = true;
    } else if (a == "--sheets-only") {
      cl.options.sheets_only = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after a help request, so a later unknown option still throws.
      cl.help = true;
    } else if (!a.empty() && a[0] == '-') {
      throw std::invalid_argument("unknown option " + a);
    } else if (cl.options.root.empty()) {
      cl.options.root = a;
    } else {
      throw std::invalid_argument("more than one directory given");
    }
  }
  // Tested after the loop because --help may come anywhere.
  if (cl.options.root.empty() && !cl.help) throw std::invalid_argument("no directory given");
  return cl;
}

}  // namespace vorn::sample
