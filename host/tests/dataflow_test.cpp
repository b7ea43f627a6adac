// Independent commands run at once give the same rasters, the same lines on
// both streams in the same order and the same exit status as one command
// after another, failures and stops included.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>

#include "host/engine.hpp"
#include "host/io/dgt_file.hpp"
#include "host/script/script_dialogue.hpp"
#include "host/script_plan.hpp"
#include "host/store/vorn_file.hpp"
#include "host/stretch_run.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

struct Ending {
  int status = -1;
  std::string out, err;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

// The seconds a command took, the one thing that differs between runs.
std::string without_seconds(const std::string& text) {
  static const std::regex seconds("[0-9]+\\.[0-9]{2} s\n");
  return std::regex_replace(text, seconds, "- s\n");
}

// Runs `script` in a fresh directory holding a.vrn and b.vrn (and `extra`
// files), and reads back every file it leaves.
Ending run_in_fresh_directory(const std::vector<std::string>& script, Execution how,
                              const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  vorn::test::TempDir dir;
  write_vorn(dir / "a.vrn", test::grid({"0123", "4567", "8901", "2345"}, 100.5, 203.5));
  write_vorn(dir / "b.vrn", test::grid({"12", "3X"}, 101.5, 202.5));
  // Near the east edge of zone 14, to be moved into zone 15.
  Raster q = test::grid({"0123456", "1234567", "2345678", "3456789", "45678X9", "5678901"},
                        799990.5, 5100000.5, 2);
  q.zone = 14;
  write_vorn(dir / "q.vrn", q);
  for (const auto& [name, bytes] : extra) vorn::test::write_file(dir / name, bytes);
  vorn::test::ScopedCwd cwd(dir.path());
  std::ostringstream out, err;
  Ending end;
  end.status =
      run_script_text(vorn::test::crlf(script), dir.path() + "/", out, err, false, "s.vrc", how);
  end.out = without_seconds(out.str());
  end.err = err.str();
  for (const std::string& name : vorn::test::list_dir(dir.path()))
    end.files.emplace_back(name, vorn::test::read_file(dir / name));
  return end;
}

void expect_same_both_ways(const std::vector<std::string>& script,
                           const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  const Ending one = run_in_fresh_directory(script, Execution::sequential, extra);
  const Ending flow = run_in_fresh_directory(script, Execution::dataflow, extra);
  EXPECT_EQ(flow.status, one.status);
  EXPECT_EQ(flow.out, one.out);
  EXPECT_EQ(flow.err, one.err);
  ASSERT_EQ(flow.files.size(), one.files.size()) << one.err;
  for (size_t n = 0; n < one.files.size(); ++n) {
    EXPECT_EQ(flow.files[n].first, one.files[n].first);
    EXPECT_TRUE(flow.files[n].second == one.files[n].second) << one.files[n].first;
  }
}

// Well-formed commands on a few names, so that most of them find their
// inputs and many depend on each other.
class CommandMaker {
 public:
  // `windows`: also rescales of every kind, changes of zone and windows of
  // every size and form, whose sources' cells may wait.
  // `edits`: with windows, header edits of the waiting results too.
  explicit CommandMaker(uint32_t seed, bool windows = false, bool edits = false)
      : gen_(seed), windows_(windows), edits_(edits) {}

  std::vector<std::string> command() {
    const std::string x = name(), y = name(), z = name();
    if (windows_) return waiting_window();
    switch (gen_() % 11) {
      case 0:
        return {"Command: resc",
                "Old file: " + x,
                "Enter resampling option, Nearest neighbor or Bilinear: N",
                std::string("Row(y) scale factor: ") + (gen_() % 2 ? "2" : "0.5"),
                "Column(x) scale factor: 2",
                "New file: " + y,
                "Description: r"};
      case 1:
        return {"Command: wind",   "Window VORN or DGT file: E",
                "Old file: " + x,  "Use Row/column or X/Y coordinates: R",
                "First row: 1",    "Last row: 2",
                "First column: 1", "Last column: 3",
                "New file: " + y,  "Description: w"};
      case 2:
        return {"Command: stretch",   "File to contrast stretch: " + x,
                "New file: " + y,     "Description: s",
                "New black level: 1", "New white level: 8"};
      case 3:
        return {"Command: erase", "File: " + x};
      case 4:
        return {"Command: rename", "Old file: " + x, "New file: " + y};
      case 5:
        return {gen_() % 2 ? "Command: HEAD " + x + " ,,,,,,,,,6553"
                           : "Command: head," + x + " 1,1,,,,,,,7"};
      case 6:
        return {"Command: FILL",  "Old file: " + x, "New file: " + y,
                "Description: f", "Fill option: 1", "Maximum gap to fill: 2"};
      case 7:
        return {"Command: clip",  "Clip file: " + x, "Old file: " + y,
                "New file: " + z, "Description: c",  "Clip value: 1"};
      case 8:
        return {"Command: al", "Base file: " + x, "File to align: " + y};
      case 9:
        return {"Command: mos",    "DGT or VORN file: E", "Number of old files: 2",
                "Base file: " + x, "Overlay file: " + y,  "New file: " + z,
                "Description: m"};
      default:
        // A stray line after a command, or a command that is not one.
        return gen_() % 2 ? std::vector<std::string>{"Command: erase", "File: " + x, "stray"}
                          : std::vector<std::string>{"Command: xyz"};
    }
  }

 private:
  // A copy of a, b or q made in the group, a rescale or change of zone of
  // it whose cells wait, a window of that, and then perhaps a reader of
  // the whole result or a header edit of it or of its source.
  std::vector<std::string> waiting_window() {
    static const char* const factors[] = {"2", "0.5", "1.5", "0.3", "3", "1", "13.7", "0.41"};
    static const char* const rows[] = {"0", "1", "2", "3", "5", "9", "-2", "40", "77"};
    // Coordinates near the rasters a (and b), q, and q moved into zone 15.
    static const char* const ys[][3] = {{"206", "199", "203.2"},
                                        {"5100004", "5099991", "5099997.5"},
                                        {"5100004", "5099991", "5099997.5"}};
    static const char* const xs[][3] = {
        {"99", "103.7", "106"}, {"799990", "800004", "799996.2"}, {"299990", "300004", "299996.2"}};
    auto pick = [&](const auto& list) { return std::string(list[gen_() % std::size(list)]); };
    // Two different values in order, first the smaller (or, with `down`, the
    // larger).
    auto two = [&](const auto& list, bool down) {
      std::string p = pick(list), q = pick(list);
      while (std::stod(p) == std::stod(q)) q = pick(list);
      if ((std::stod(p) > std::stod(q)) != down) std::swap(p, q);
      return std::pair{p, q};
    };
    const std::string k = std::to_string(gen_() % 6);
    const std::string copy = "c$" + k, waiting = "t$" + k, window = "w$" + k;
    const bool zone = gen_() % 3 == 0;
    const std::string source = zone ? "q" : gen_() % 2 ? "a" : "b";
    size_t near = zone ? 2 : 0;
    std::vector<std::string> lines = {"Command: resc",
                                      "Old file: " + source,
                                      "Enter resampling option, Nearest neighbor or Bilinear: N",
                                      "Row(y) scale factor: 1",
                                      "Column(x) scale factor: 1",
                                      "New file: " + copy,
                                      "Description: c"};
    auto add = [&](std::vector<std::string> more) {
      lines.insert(lines.end(), more.begin(), more.end());
    };
    if (zone) {
      add({"Command: proj", "Old file: " + copy, "UTM zone of old file: 14", "New file: " + waiting,
           "Description: zone", "UTM zone of new file: 15"});
    } else {
      add({"Command: resc", "Old file: " + copy,
           std::string("Enter resampling option, Nearest neighbor or Bilinear: ") +
               (gen_() % 2 ? "N" : "B"),
           "Row(y) scale factor: " + pick(factors), "Column(x) scale factor: " + pick(factors),
           "New file: " + waiting, "Description: r"});
    }
    // Labels, numbering, offsite value, cell size and position.
    static const char* const edits[] = {"1,1,,,,,,,7", ",,,,,,,,,6553", "3,-2,,,,,,d,,",
                                        ",,,,,,4,,0,", "1,1,,,,,,,,-1", "-5,9,,,,,,,3,2"};
    if (edits_ && gen_() % 3 != 0) add({"Command: HEAD " + waiting + " " + pick(edits)});
    if (edits_ && gen_() % 3 == 0) add({"Command: head," + waiting + " " + pick(edits)});
    if (gen_() % 2) {
      const auto [first_row, last_row] = two(rows, false);
      const auto [first_column, last_column] = two(rows, false);
      add({"Command: wind", "Window VORN or DGT file: E", "Old file: " + waiting,
           "Use Row/column or X/Y coordinates: R", "First row: " + first_row,
           "Last row: " + last_row, "First column: " + first_column, "Last column: " + last_column,
           "New file: " + window, "Description: w"});
    } else {
      const auto [top, bottom] = two(ys[near], true);
      const auto [left, right] = two(xs[near], false);
      add({"Command: wind", "Window VORN or DGT file: E", "Old file: " + waiting,
           "Use Row/column or X/Y coordinates: X", "Top Y coordinate: " + top,
           "Bottom Y coordinate: " + bottom, "Left X coordinate: " + left,
           "Right X coordinate: " + right, "New file: " + window, "Description: xy"});
    }
    switch (gen_() % 4) {
      case 0:
        add({"Command: stretch", "File to contrast stretch: " + waiting, "New file: s$" + k,
             "Description: s", "New black level: 1", "New white level: 8"});
        break;
      case 1:
        add({"Command: HEAD " + copy + " 1,1,,,,,,,7"});
        break;
      case 2:
        add({"Command: erase", "File: " + copy});
        break;
      default:
        break;
    }
    return lines;
  }

  std::string name() {
    static const char* const names[] = {"a", "b", "c", "A.VRN", "t$1", "tmp$res", "TMP$RES.vrn"};
    return names[gen_() % std::size(names)];
  }
  std::mt19937 gen_;
  bool windows_ = false;
  bool edits_ = false;
};

// Runs `runs` scripts of 2 to `most` commands from `maker`, each both ways;
// the scripts whose number `unended_every` divides end without "q". On the
// first difference the script is listed and the rest is not run.
void expect_random_scripts_same_both_ways(CommandMaker& maker, int runs, int most,
                                          int unended_every = 0) {
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    std::vector<std::string> script;
    const int count = 2 + run % (most - 1);
    for (int k = 0; k < count; ++k)
      for (const std::string& line : maker.command()) script.push_back(line);
    if (unended_every == 0 || run % unended_every != 0) script.push_back("Command: q");
    expect_same_both_ways(script);
    if (::testing::Test::HasFailure()) {
      for (const std::string& line : script) ADD_FAILURE() << line;
      return;
    }
  }
}

TEST(Dataflow, RandomScriptsEndAsOneCommandAfterAnother) {
  register_all_commands();
  CommandMaker maker(20261225);
  expect_random_scripts_same_both_ways(maker, 150, 31, 7);
}

// Windows of results whose cells wait make the cells a whole result holds.
TEST(Dataflow, RandomWindowsOfWaitingResultsEndAsOneCommandAfterAnother) {
  register_all_commands();
  CommandMaker maker(1225, true);
  expect_random_scripts_same_both_ways(maker, 80, 9);
}

// The same with header edits of the waiting results before their windows.
TEST(Dataflow, RandomWindowsOfEditedWaitingResultsEndAsOneCommandAfterAnother) {
  register_all_commands();
  CommandMaker maker(251210, true, true);
  expect_random_scripts_same_both_ways(maker, 60, 9);
}

std::vector<std::string> rescale(const std::string& from, const std::string& to) {
  return {"Command: resc",
          "Old file: " + from,
          "Enter resampling option, Nearest neighbor or Bilinear: N",
          "Row(y) scale factor: 2",
          "Column(x) scale factor: 2",
          "New file: " + to,
          "Description: r"};
}

// A window by rows and columns of `from`, reaching beyond it on every side.
std::vector<std::string> window(const std::string& from, const std::string& to) {
  return {"Command: wind",     "Window VORN or DGT file: E",
          "Old file: " + from, "Use Row/column or X/Y coordinates: R",
          "First row: 0",      "Last row: 4",
          "First column: 3",   "Last column: 40",
          "New file: " + to,   "Description: w"};
}

std::vector<std::string> bilinear(const std::string& from, const std::string& to) {
  std::vector<std::string> lines = rescale(from, to);
  lines[2] = "Enter resampling option, Nearest neighbor or Bilinear: B";
  lines[3] = "Row(y) scale factor: 1.5";
  return lines;
}

std::vector<std::string> to_zone_15(const std::string& from, const std::string& to) {
  return {"Command: proj",   "Old file: " + from,    "UTM zone of old file: 14",
          "New file: " + to, "Description: zone 15", "UTM zone of new file: 15"};
}

std::vector<std::string> by_xy(const std::string& from, const std::string& to) {
  return {"Command: wind",
          "Window VORN or DGT file: E",
          "Old file: " + from,
          "Use Row/column or X/Y coordinates: X",
          "Top Y coordinate: 5100004",
          "Bottom Y coordinate: 5099991",
          "Left X coordinate: 299990",
          "Right X coordinate: 300004",
          "New file: " + to,
          "Description: xy"};
}

std::vector<std::string> chain(const std::string& from, const std::string& name) {
  std::vector<std::string> lines = rescale(from, name);
  for (const std::string& line : rescale(name, "tmp$res.VRN")) lines.push_back(line);
  for (const std::string& line : std::vector<std::string>{
           "Command: erase", "File: " + name, "Command: rename", "Old file: tmp$res.vrn",
           "New file: " + name, "Command: HEAD " + name + " ,,,,,,,,,6553"})
    lines.push_back(line);
  return lines;
}

std::vector<std::string> fill(const std::string& from, const std::string& to) {
  return {"Command: FILL",  "Old file: " + from, "New file: " + to,
          "Description: f", "Fill option: 1",    "Maximum gap to fill: 2"};
}

std::vector<std::string> stretch(const std::string& from, const std::string& to) {
  return {"Command: stretch",   "File to contrast stretch: " + from,
          "New file: " + to,    "Description: s",
          "New black level: 1", "New white level: 8"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FlowCase {
  const char* what;
  std::vector<std::string> script;
  std::vector<std::pair<std::string, std::string>> files;
};

TEST(Dataflow, ChainsWithFailuresEndAsOneCommandAfterAnother) {
  register_all_commands();
  const std::vector<std::string> q = {"Command: q"};
  const FlowCase cases[] = {
      {"independent chains through a shared name", chain("a", "t$1") + chain("b", "t$2") + q, {}},
      {"a chain whose input is missing", chain("a", "t$1") + chain("none", "t$2") + q, {}},
      {"an intermediate name left by an earlier run goes",
       chain("a", "t$1") + chain("b", "t$2") + q,
       {{"tmp$res.vrn", "stale"}}},
      {"a result name taken before",
       chain("a", "t$1") + chain("b", "t$2") + q,
       {{"T$1.VRN", "previous"}}},
      {"a rename onto a name that exists fails in its group",
       chain("a", "t$1") + chain("b", "t$2") +
           std::vector<std::string>{"Command: rename", "Old file: t$2", "New file: b"} + q,
       {}},
      {"windows of rescaled rasters, nearest and bilinear, and of one in another zone",
       rescale("a", "t$1") + window("t$1", "w1") + bilinear("b", "t$2") + window("t$2", "w2") +
           to_zone_15("q", "t$3") + by_xy("t$3", "w3") + q,
       {}},
      {"results read whole after a window, or kept to the end",
       rescale("a", "t$1") + window("t$1", "w1") +
           std::vector<std::string>{"Command: stretch", "File to contrast stretch: t$1",
                                    "New file: s1", "Description: s", "New black level: 1",
                                    "New white level: 8"} +
           to_zone_15("q", "t$3") + window("t$3", "w3") + bilinear("b", "t$2") + q,
       {}},
      // The waiting cells of t$2 come from t$1 as it was when t$2 was made,
      // whatever is done to t$1 afterwards.
      {"the source of a waiting result edited in its header before a window",
       rescale("a", "t$1") + rescale("t$1", "t$2") +
           std::vector<std::string>{"Command: HEAD t$1 1,1,,,,,,,7"} + window("t$2", "w2") +
           stretch("b", "s1") + q,
       {}},
      {"the source of a waiting result renamed and edited, the result kept to the end",
       rescale("q", "t$1") + to_zone_15("t$1", "t$2") +
           std::vector<std::string>{"Command: rename", "Old file: t$1", "New file: t$3",
                                    "Command: HEAD t$3 ,,,,,,,,,6553"} +
           stretch("b", "s1") + q,
       {}},
      {"the source of a waiting result aligned to another raster",
       rescale("a", "t$1") + rescale("t$1", "t$2") +
           std::vector<std::string>{"Command: wind", "Window VORN or DGT file: E", "Old file: a",
                                    "Use Row/column or X/Y coordinates: R", "First row: 2",
                                    "Last row: 3", "First column: 2", "Last column: 3",
                                    "New file: t$4", "Description: w", "Command: al",
                                    "Base file: t$4", "File to align: t$1"} +
           window("t$2", "w2") + stretch("b", "s1") + q,
       {}},
      // A header edit of a result whose cells wait keeps them waiting; the
      // window and the change of zone read the edited header.
      {"waiting rescales edited in offsite, numbering and position, then windowed",
       rescale("a", "c1") + rescale("c1", "t$1") +
           std::vector<std::string>{"Command: HEAD t$1 3,-1,,,,,,,7"} + window("t$1", "w1") +
           rescale("b", "c2") + bilinear("c2", "t$2") +
           std::vector<std::string>{"Command: head,t$2 ,,210.5,207.5,90.5,93.5,,e,,5",
                                    "Command: HEAD t$2 1,1,,,,,,,,-1"} +
           window("t$2", "w2") + q,
       {}},
      {"a waiting rescale edited, moved into zone 15, edited again and windowed by coordinates",
       rescale("q", "c1") + rescale("c1", "t$1") +
           std::vector<std::string>{"Command: HEAD t$1 1,1,,,,,,,7,-1"} + to_zone_15("t$1", "t$2") +
           std::vector<std::string>{"Command: HEAD t$2 1,1,,,,,,,,6553"} + by_xy("t$2", "w2") +
           stretch("b", "s1") + q,
       {}},
      {"a waiting change of zone edited and kept to the end",
       rescale("q", "c3") + to_zone_15("c3", "t$3") +
           std::vector<std::string>{"Command: HEAD t$3 ,,,,,,,,3"} + stretch("b", "s1") + q,
       {}},
      {"an edit of a waiting result that fails",
       rescale("a", "c1") + rescale("c1", "t$1") +
           std::vector<std::string>{"Command: HEAD t$1 32767,,,,,,,,"} + window("t$1", "w1") +
           stretch("b", "s1") + q,
       {}},
      // KELPAN's chain for a quarter quad in another zone: the change of
      // zone of the waiting rescale waits too, and the window makes only the
      // rescaled cells under it.
      {"a waiting rescale renamed, moved into zone 15, renamed and windowed by coordinates",
       rescale("q", "tmp$res") +
           std::vector<std::string>{"Command: rename", "Old file: tmp$res", "New file: t$1"} +
           to_zone_15("t$1", "tmp$zone") +
           std::vector<std::string>{"Command: erase", "File: t$1", "Command: rename",
                                    "Old file: tmp$zone", "New file: t$1"} +
           by_xy("t$1", "w1") + stretch("b", "s1") + q,
       {}},
      {"a change of zone of a waiting rescale read whole after its window",
       rescale("q", "t$1") + to_zone_15("t$1", "t$2") + by_xy("t$2", "w2") +
           std::vector<std::string>{"Command: stretch", "File to contrast stretch: t$2",
                                    "New file: s2", "Description: s", "New black level: 1",
                                    "New white level: 8"} +
           stretch("b", "s1") + q,
       {}},
      // The al and the header edits run beside the rescale; the edit spells
      // the name otherwise than the rescale.
      {"a header edit of a raster made before the stretch keeps its file's name",
       rescale("b", "TMP$RES.vrn") +
           std::vector<std::string>{"Command: al", "Base file: a", "File to align: b",
                                    "Command: HEAD a ,,,,,,,,,6553",
                                    "Command: HEAD tmp$res ,,,,,,,,,6553"} +
           q,
       {}},
      // As the sheet tools write it: the stretch ends before the second al,
      // and the al's of the sheets made before it are a stretch of their own.
      {"sheets aligned onto the first, then mosaicked",
       rescale("a", "t$1") + rescale("b", "t$2") + window("a", "t$3") +
           std::vector<std::string>{
               "Command: HEAD t$1 1,1,,,,,,,7", "Command: HEAD t$2 1,1,,,,,,,7",
               "Command: HEAD t$3 1,1,,,,,,,7", "Command: al", "Base file: t$1",
               "File to align: t$2", "Command: al", "Base file: t$1", "File to align: t$3",
               "Command: mos", "DGT or VORN file: E", "Number of old files: 3", "Base file: t$1",
               "Overlay file: t$2", "Overlay file: t$3", "New file: m", "Description: m"} +
           q,
       {}},
      {"a stray line in a chain and no q",
       chain("a", "t$1") + std::vector<std::string>{"stray answer"} + chain("b", "t$2"),
       {}},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_both_ways(c.script, c.files);
  }
}

// A polygon file (a square with a notch, label 1) for `raster`, as bytes.
std::string polygon_file_bytes() {
  DgtFile file;
  file.west = 100.0;
  file.south = 200.0;
  file.east = 104.0;
  file.north = 204.0;
  DgtRecord ring;
  ring.points = {{100.2, 200.3}, {103.9, 200.1}, {103.6, 203.8}, {101.9, 202.1}, {100.1, 203.7}};
  DgtRecord label;
  label.label = 1;
  file.records = {ring, label};
  vorn::test::TempDir dir;
  write_dgt((dir / "p.dgt").c_str(), file);
  return vorn::test::read_file(dir / "p.dgt");
}

std::vector<std::string> polygon_raster(const std::string& name) {
  return {"Command: raster",    "Digitizer file: p.dgt",
          "Cell width: 1",      "Polygon or Line/point file: P",
          "VORN file: " + name, "Description: area"};
}

// An area mask beside the sheets' chains, as KELPAN writes it: a header edit
// of a raster that is not there yet fails without touching what others do,
// changes of rasters made before go to copies, a polygon raster stays a
// polygon through the stretch.
TEST(Dataflow, AreaMasksBesideSheetsEndAsOneCommandAfterAnother) {
  register_all_commands();
  const std::vector<std::string> q = {"Command: q"};
  const std::vector<std::pair<std::string, std::string>> dgt = {{"p.dgt", polygon_file_bytes()}};
  const FlowCase cases[] = {
      {"a header edit of a raster not there yet, among independent chains",
       chain("a", "t$1") + std::vector<std::string>{"Command: HEAD OUT.VRN 1,1,,,,,,,,-1"} +
           chain("b", "t$2") + q,
       {}},
      {"the same, the raster then read by a later command",
       chain("a", "t$1") + std::vector<std::string>{"Command: HEAD OUT.VRN 1,1,,,,,,,,-1"} +
           chain("b", "t$2") + stretch("out", "s1") + q,
       {}},
      {"the same, the raster then made by a later command",
       chain("a", "t$1") + std::vector<std::string>{"Command: HEAD OUT.VRN 1,1,,,,,,,,-1"} +
           chain("b", "OUT") + q,
       {}},
      {"a header edit of a raster made before, read after it in another group",
       stretch("b", "s0") + chain("a", "t$1") +
           std::vector<std::string>{"Command: HEAD b 1,1,,,,,,,7"} + stretch("b", "s1") +
           chain("q", "t$2") + q,
       {}},
      {"a header edit of a raster made before that fails in its fields",
       chain("a", "t$1") + std::vector<std::string>{"Command: HEAD b 32767,,,,,,,,"} +
           chain("q", "t$2") + q,
       {}},
      {"a header edit of a raster made before, then renamed",
       chain("a", "t$1") +
           std::vector<std::string>{"Command: HEAD b 1,1,,,,,,,7", "Command: rename", "Old file: b",
                                    "New file: c"} +
           chain("q", "t$2") + q,
       {}},
      // Found by the random scripts: renamed in a group, its file made
      // before stayed, and the name made anew in other letters was written
      // over it in the old ones.
      {"a raster made before, edited, renamed and its name made anew in other letters",
       std::vector<std::string>{"Command: HEAD b 1,1,,,,,,,7", "Command: rename", "Old file: b",
                                "New file: c"} +
           fill("a", "B.VRN") + q,
       {}},
      {"the same aligned",
       std::vector<std::string>{"Command: al", "Base file: b", "File to align: A.VRN",
                                "Command: rename", "Old file: A.VRN", "New file: c"} +
           fill("b", "A.VRN"),
       {}},
      {"a raster made before aligned to one made in the stretch",
       chain("a", "t$1") +
           std::vector<std::string>{"Command: al", "Base file: t$1", "File to align: b"} +
           chain("q", "t$2") + stretch("b", "s1") + q,
       {}},
      {"a polygon raster beside a chain: windowed, renamed, edited and kept",
       polygon_raster("tmp$rast") + chain("a", "t$1") + window("tmp$rast", "tmp$wind") +
           std::vector<std::string>{"Command: rename", "Old file: tmp$rast", "New file: m",
                                    "Command: HEAD m 1,1,,,,,,,,6553"} +
           chain("b", "t$2") + q,
       dgt},
      {"a polygon raster rescaled and read whole beside a chain",
       polygon_raster("tmp$rast") + chain("a", "t$1") + rescale("tmp$rast", "m2") +
           stretch("m2", "s2") + q,
       dgt},
      // The stretch makes the name anew: nothing of the polygon made before
      // it may reach the file.
      // Its cells stay unpainted through the header edit, then a window
      // reads them a few rows at a time.
      {"a polygon raster made before the stretch, edited and windowed in it",
       polygon_raster("tmp$rast") + std::vector<std::string>{"Command: xyz"} + chain("a", "t$1") +
           std::vector<std::string>{"Command: HEAD tmp$rast 1,1,,,,,,,,6553"} +
           window("tmp$rast", "tmp$wind") + q,
       dgt},
      {"a polygon raster made before the stretch, its name made anew in it",
       polygon_raster("tmp$rast") + std::vector<std::string>{"Command: xyz"} + chain("a", "t$1") +
           rescale("b", "tmp$rast") + q,
       dgt},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_both_ways(c.script, c.files);
  }
}

// More sheets than cores beside an area mask: the threads kept for the
// mask's steps take groups too once it has ended, and every group still ends
// as one command after another would.
TEST(Dataflow, AnAreaMaskBesideMoreSheetsThanCoresEndsAsOneCommandAfterAnother) {
  register_all_commands();
  std::vector<std::string> script = polygon_raster("tmp$rast") + window("tmp$rast", "tmp$wind") +
                                    std::vector<std::string>{"Command: erase", "File: tmp$rast"};
  for (int n = 1; n <= 40; ++n) {
    const std::string name = "t$" + std::to_string(n);
    script = script +
             chain(n % 3 == 0   ? "q"
                   : n % 3 == 1 ? "a"
                                : "b",
                   name) +
             stretch(name, "s$" + std::to_string(n));
  }
  script.push_back("Command: q");
  const auto stretches = plan_script(script);
  ASSERT_EQ(stretches.size(), 1u);
  EXPECT_EQ(stretches[0].groups, 41);
  EXPECT_EQ(stretches[0].long_groups, 1);
  expect_same_both_ways(script, {{"p.dgt", polygon_file_bytes()}});
}

// How the threads are shared: a long group gets a lane and at most two kept
// threads (its writes go one at a time), the short groups the rest; never
// more lanes than groups, and the spare threads that become lanes when the
// long groups end never more than the cores left.
TEST(Dataflow, LanesShareTheCoresBetweenLongAndShortGroups) {
  struct Case {
    const char* what;
    unsigned cores;
    size_t groups, long_groups;
    unsigned kept;
    size_t lanes, spare;
  };
  const Case cases[] = {
      {"a mask beside many sheets", 15, 129, 1, 2, 13, 2},
      {"no mask", 15, 129, 0, 0, 15, 0},
      {"fewer groups than cores", 15, 5, 1, 2, 5, 0},
      {"four cores", 4, 40, 1, 2, 2, 2},
      {"two cores", 2, 40, 1, 1, 2, 0},
      {"one core", 1, 40, 1, 0, 2, 0},
      {"more long groups than cores", 15, 80, 20, 2, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StretchLanes d = stretch_lanes(c.cores, c.groups, c.long_groups);
    EXPECT_EQ(d.kept, c.kept);
    EXPECT_EQ(d.lanes, c.lanes);
    EXPECT_EQ(d.spare, c.spare);
  }
}

// A failure keeps the stretch when no later command of it names the
// failing command's rasters; otherwise the stretch runs again one command at
// a time.
TEST(Dataflow, AFailureKeepsTheStretchOnlyWhereNothingLaterDependsOnIt) {
  register_all_commands();
  struct Case {
    const char* what;
    std::vector<std::string> script;
    bool kept;
    bool failed;
  };
  const std::vector<std::string> missing_edit = {"Command: HEAD OUT.VRN 1,1,,,,,,,,-1"};
  const Case cases[] = {
      {"no failure", chain("a", "t$1") + chain("b", "t$2"), true, false},
      {"an edit of a raster not there, named by nothing later",
       chain("a", "t$1") + missing_edit + chain("b", "t$2"), true, true},
      {"the same raster read later", chain("a", "t$1") + missing_edit + stretch("OUT", "s"), false,
       false},
      {"the same raster made later", chain("a", "t$1") + missing_edit + rescale("b", "out.vrn"),
       false, false},
      {"a chain whose input is missing", chain("a", "t$1") + chain("none", "t$2"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = split_script_lines(vorn::test::crlf(c.script));
    const std::vector<Stretch> plan = plan_script(lines);
    ASSERT_EQ(plan.size(), 1u);
    vorn::test::TempDir dir;
    write_vorn(dir / "a.vrn", test::grid({"0123", "4567", "8901", "2345"}, 100.5, 203.5));
    write_vorn(dir / "b.vrn", test::grid({"12", "3X"}, 101.5, 202.5));
    vorn::test::ScopedCwd cwd(dir.path());
    DiskWorkspace shared;
    std::ostringstream out, err;
    const StretchEnd end = run_stretch(plan[0], lines, shared, dir.path() + "/", out, err);
    EXPECT_EQ(end.kept, c.kept);
    EXPECT_EQ(end.failed, c.failed);
    // Nothing is shown of a stretch that runs again.
    if (!end.kept) {
      EXPECT_EQ(out.str() + err.str(), "");
    }
  }
}

}  // namespace
}  // namespace vorn::host
