// vorn-sampledata: writes the sample data set (see generator.hpp).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "sampledata/generator.hpp"

namespace {

constexpr const char* usage =
    "usage: vorn-sampledata [--radius M] [--margin M] [--overedge M] [--collar M] [--full] DIR\n"
    "  --radius M    mean radius of the area outline (default 900)\n"
    "  --margin M    products reach M metres beyond the outline's box (default 600)\n"
    "  --overedge M  quarter quads reach M metres beyond their cell (default 300)\n"
    "  --collar M    width of a national sheet's collar (default 400)\n"
    "  --full        whole quarter quads and sheets (large) instead of windows near the area\n";

double number(const std::string& flag, const char* text) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0') throw std::invalid_argument(flag + " needs a number");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    vorn::sample::Options options;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      auto value = [&]() -> const char* {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--radius")
        options.area_radius = number(a, value());
      else if (a == "--margin")
        options.margin = number(a, value());
      else if (a == "--overedge")
        options.overedge = number(a, value());
      else if (a == "--collar")
        options.collar = number(a, value());
      else if (a == "--full")
        options.full_sheets = true;
      else if (a == "--help" || a == "-h") {
        std::cout << usage;
        return 0;
      } else if (!a.empty() && a[0] == '-')
        throw std::invalid_argument("unknown option " + a);
      else if (options.root.empty())
        options.root = a;
      else
        throw std::invalid_argument("more than one directory given");
    }
    if (options.root.empty()) {
      std::cerr << usage;
      return 2;
    }
    auto products = vorn::sample::generate(options);
    std::cout << "Wrote " << products.size() << " files under " << options.root
              << " (see MANIFEST.TXT)\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vorn-sampledata: " << e.what() << "\n";
    return 1;
  }
}
