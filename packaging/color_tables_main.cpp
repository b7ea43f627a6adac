// Writes the tools' colour tables, byte for byte as the tools would make
// them, so that an installed engine needs no writable color directory.
#include <fstream>
#include <iostream>
#include <string>

#include "common/run_state.hpp"
#include "hostblocks/export.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vorn-colortables DIR\n";
    return 1;
  }
  const std::string dir = argv[1];
  const struct {
    const char* file;
    vorn::Tool tool;
  } tables[] = {{"bw256.clr", vorn::Tool::kelpan}, {"drg.clr", vorn::Tool::morvik}};
  for (const auto& t : tables) {
    std::ofstream out(dir + "/" + t.file, std::ios::binary | std::ios::trunc);
    out << vorn::color_table_text(t.tool);
    out.close();
    if (!out) {
      std::cerr << "vorn-colortables: cannot write " << dir << "/" << t.file << "\n";
      return 1;
    }
  }
  return 0;
}
