// Writes the tools' colour tables, byte for byte as the tools would make
// them, so that an installed engine needs no writable color directory.
#include <fstream>
#include <iostream>
#include <string>

#include "common/tool_profile.hpp"
#include "hostblocks/export.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vorn-colortables DIR\n";
    return 1;
  }
  const std::string dir = argv[1];
  for (vorn::ColorTable table : {vorn::ColorTable::grey_ramp, vorn::ColorTable::drg}) {
    const std::string file = std::string(vorn::color_table_name(table)) + ".clr";
    std::ofstream out(dir + "/" + file, std::ios::binary | std::ios::trunc);
    out << vorn::color_table_text(table);
    out.close();
    if (!out) {
      std::cerr << "vorn-colortables: cannot write " << dir << "/" << file << "\n";
      return 1;
    }
  }
  return 0;
}
