// Scripts of random command and answer lines: every run ends with status 0
// or 1 and nothing escapes the interpreter.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "host/engine.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

// Feeds 300 scripts put together from three tables to the interpreter. Each script mixes command
// lines with answer lines whose prompt and answer are drawn independently, so answers can come
// without a command, out of order or of the wrong kind. A run gets its own directory with two
// small rasters that the scripts can name. One generator serves all the runs, so the script of a
// run depends on every draw made before it.
const char* const kCommands[] = {"Command: erase",
                                 "Command: rename",
                                 "Command: head",
                                 "Command: wind",
                                 "Command: window",
                                 "Command: resc",
                                 "Command: stretch",
                                 "Command: al",
                                 "Command: mos",
                                 "Command: FILL",
                                 "Command: buffer",
                                 "Command: clip",
                                 "Command: exp",
                                 "Command: HEAD a ,,,,,,,,,6553",
                                 "Command: head,b 1,1,,,,,,,255",
                                 "Command: HEAD a 9,9,1e308,-1e308,0,0,,,300",
                                 "Command: xyz"};

// Each prompt keeps its colon and trailing blank because the answer is appended as it stands:
// "File: " and "a.vrn" give "File: a.vrn".
const char* const kPrompts[] = {"File: ",
                                "Old file: ",
                                "New file: ",
                                "Base file: ",
                                "File to align: ",
                                "Overlay file: ",
                                "Clip file: ",
                                "VORN file: ",
                                "New TIFF file: ",
                                "Window VORN or DGT file: ",
                                "Use Row/column or X/Y coordinates: ",
                                "Top Y coordinate: ",
                                "Bottom Y coordinate: ",
                                "Left X coordinate: ",
                                "Right X coordinate: ",
                                "First row: ",
                                "Last row: ",
                                "First column: ",
                                "Last column: ",
                                "Enter resampling option, Nearest neighbor or Bilinear: ",
                                "Row(y) scale factor: ",
                                "Column(x) scale factor: ",
                                "Description: ",
                                "New black level: ",
                                "New white level: ",
                                "DGT or VORN file: ",
                                "Number of old files: ",
                                "Fill option: ",
                                "Maximum gap to fill: ",
                                "Radius: ",
                                "Direction: ",
                                "Clip value: ",
                                "VORN7 file type: ",
                                "Export file type: ",
                                "Color file: ",
                                "First row = 1 : ",
                                "Alternate first row =      : ",
                                "Offsite: "};

// Raster names, options and numbers share one table, so a row number can be answered with "nan" or
// a file name with "-1". The empty entry leaves a prompt with nothing after it.
const char* const kAnswers[] = {"a",   "b",   "w", "a.vrn", "E",   "X",     "R",  "N",   "B",
                                "0",   "1",   "2", "-1",    "0.5", "3",     "15", "255", "99999",
                                "1e9", "nan", "",  "104",   "200", "100.5", "6",  "bw",  "garbage"};

TEST(RandomScripts, NeverEscapeTheInterpreter) {
  register_all_commands();
  // The fixed seed lets a failing run come up again under the same number. Adding a table entry or
  // another draw changes the scripts.
  std::mt19937 gen(20261222);
  for (int run = 0; run < 300; ++run) {
    // Made anew for each run, since a script can erase or rename the rasters the next run starts
    // from.
    vorn::test::TempDir dir;
    write_vorn(dir / "a.vrn", test::grid({"0123", "4567", "8901", "2345"}, 100.5, 203.5));
    write_vorn(dir / "b.vrn", test::grid({"12", "3X"}, 101.5, 202.5));
    std::vector<std::string> lines;
    // 5 to 44 lines, before the q that may follow.
    int count = 5 + static_cast<int>(gen() % 40);
    for (int k = 0; k < count; ++k) {
      // One line in five on average is a command, so about four scripts in five open with an
      // answer no command asked for.
      if (gen() % 5 == 0) {
        lines.push_back(kCommands[gen() % std::size(kCommands)]);
      } else {
        lines.push_back(std::string(kPrompts[gen() % std::size(kPrompts)]) +
                        kAnswers[gen() % std::size(kAnswers)]);
      }
    }
    // About half the scripts end with q; the others simply run out of lines.
    if (gen() % 2) lines.push_back("Command: q");
    // Declared after dir and therefore destroyed before it.
    vorn::test::ScopedCwd cwd(dir.path());
    std::ostringstream out, err;
    // -1 is outside the accepted statuses: if the call throws, code is never assigned and the
    // status check below fails too.
    int code = -1;
    EXPECT_NO_THROW(code = run_script_text(vorn::test::crlf(lines), dir.path() + "/", out, err))
        << run;
    EXPECT_TRUE(code == 0 || code == 1) << run;
  }
}

}  // namespace
}  // namespace vorn::host
