// vorn-sampledata: writes the sample data set (see generator.hpp).
#include <exception>
#include <iostream>

#include "sampledata/command_line.hpp"
#include "sampledata/generator.hpp"

// Parses the arguments, generates the data set and reports how many files were written. It returns
// 0 on success or for help, 2 with the usage text for an invalid argument, and 1 for other
// standard exceptions. The more specific handler must come first.
int main(int argc, char** argv) {
  try {
    vorn::sample::CommandLine cl = vorn::sample::parse_command_line({argv + 1, argv + argc});
    if (cl.help) {
      std::cout << vorn::sample::usage_text;
      return 0;
    }
    auto products = vorn::sample::generate(cl.options);
    std::cout << "Wrote " << products.size() << " files under " << cl.options.root
              << " (see MANIFEST.TXT)\n";
    return 0;
  } catch (const std::invalid_argument& e) {
    std::cerr << "vorn-sampledata: " << e.what() << "\n" << vorn::sample::usage_text;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vorn-sampledata: " << e.what() << "\n";
    return 1;
  }
}
