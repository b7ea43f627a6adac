// The command words and the choice of importer by file and import type.
#include "host/commands/import_commands.hpp"

#include <gtest/gtest.h>

#include "host/commands/import_dispatch.hpp"
#include "host/tests/import_fakes.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;

// The lookup must ignore case, so "imp" and "IMP" both find a command once registration has run.
TEST(ImportCommands, RegistersImpProjAndRaster) {
  register_import_commands();
  for (const char* word : {"imp", "IMP", "proj", "raster"}) {
    EXPECT_NE(find_command(word), nullptr) << word;
  }
}

// The pair decides, not either number alone: type 5 goes with file type 2 and type 12 with file
// type 1, so both are refused when swapped. The other pairs have an unknown, unreadable or empty
// answer.
TEST(ImportCommands, UnknownTypesAreRefused) {
  const struct {
    const char* file_type;
    const char* import_type;
  } cases[] = {{"3", "3"}, {"1", "5"}, {"2", "12"}, {"1", "x"}, {"", "3"}};
  for (const auto& c : cases) {
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", c.file_type}, {"Import file type: ", c.import_type}});
    EXPECT_THROW(imp_command(run.context), CommandError) << c.file_type << "/" << c.import_type;
  }
}

}  // namespace
}  // namespace vorn::host
