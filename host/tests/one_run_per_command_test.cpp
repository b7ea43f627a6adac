// A script run at once, where masks stay polygons or runs of cells, clips and
// buffers are made only where read and windows make only their own rows,
// leaves the files the same commands leave run one at a time, each in a run
// of its own that writes every result whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/engine.hpp"
#include "host/io/dgt_file.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/dgt_fixtures.hpp"
#include "host/tests/fixtures.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "platform/path.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using Lines = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

using test::dgt_line;

// A polygon with a hole over part of the rasters below.
DgtFile area() {
  DgtFile file;
  file.west = 101.3;
  file.south = 190.2;
  file.east = 117.9;
  file.north = 205.6;
  file.records = {dgt_line({{101.3, 190.2}, {117.9, 191.1}, {116.2, 203.3}, {108.4, 205.6}}),
                  dgt_line({}, 1), dgt_line({{106.1, 194.0}, {111.7, 193.2}, {110.9, 198.8}})};
  return file;
}

// A directory with a varied raster a, a mask m of one value in odd shapes
// (a lone cell, a diagonal, a ring), a mask v of two values on the same
// lattice, a raster w wider than a TIFF strip of one row whose first rows
// and columns are offsite, a DGT polygon d, a shapefile s of two polygons in
// zone 15 and a colour table g.
void write_inputs(const vorn::test::TempDir& dir) {
  Lines a_rows, m_rows, v_rows;
  const Lines m_shape = {
      "XXXXXXXXXXXXXXXXXX", "X1XXXXXXXXXXXXXXXX", "XXXXXXXX1XXXXXXXXX", "XXXXXXXXX1XXXXXXXX",
      "XXXXXXXXXX1XXXXXXX", "XXXXXXXXXXXXXXXXXX", "XXX1111XXXXXXXXXXX", "XXX1XX1XXXXXXX11XX",
      "XXX1111XXXXXXX11XX", "XXXXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXXX1", "XXXXXXXXXXXXXXXXXX",
      "XXXXXXXXXXXXXXXXXX", "1XXXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXXXX", "XXXXXXX11XXXXXXXXX"};
  for (size_t i = 0; i < m_shape.size(); ++i) {
    std::string row, v;
    for (size_t j = 0; j < m_shape[i].size(); ++j) {
      row += static_cast<char>('0' + (i * 7 + j * 3) % 10);
      v += m_shape[i][j] == 'X' ? 'X' : (i + j) % 2 ? '1' : '2';
    }
    a_rows.push_back(row);
    v_rows.push_back(v);
  }
  write_vorn(dir / "a.vrn", test::grid(a_rows, 100.5, 205.5));
  write_vorn(dir / "m.vrn", test::grid(m_shape, 100.5, 205.5));
  write_vorn(dir / "v.vrn", test::grid(v_rows, 100.5, 205.5));
  write_dgt((dir / "d.dgt").c_str(), area());
  Lines w_rows;
  for (int i = 0; i < 7; ++i) {
    std::string row(8300, 'X');
    for (size_t j = 3; i >= 3 && j < row.size(); ++j)
      if ((j * 5 + static_cast<size_t>(i)) % 11 != 0) row[j] = static_cast<char>('1' + (i + j) % 3);
    w_rows.push_back(row);
  }
  write_vorn(dir / "w.vrn", test::grid(w_rows, 100.5, 205.5));
  test::write_vector(dir / "s.shp", "ESRI Shapefile",
                     {"POLYGON ((102.2 191.7,115.3 193.4,113.1 204.2,102.2 191.7))",
                      "POLYGON ((104.5 199.5,109.5 199.5,109.5 203.5,104.5 199.5))"},
                     wkbPolygon, 26915);
  std::string grey;
  for (int v = 0; v < 256; ++v) {
    const std::string i = std::to_string(v * 1000 / 255);
    grey.append(std::to_string(v)).append(" ").append(i).append(" ").append(i);
    grey.append(" ").append(i).append("\r\n");
  }
  vorn::test::write_file(dir / "g.clr", grey);
  // Near the east edge of zone 14, to be moved into zone 15.
  Raster q = test::grid({"0123456", "1234567", "2345678", "3456789", "45678X9", "5678901"},
                        799990.5, 5100000.5, 2);
  q.zone = 14;
  write_vorn(dir / "q.vrn", q);
}

struct Ending {
  bool failed = false;  // some command failed
  Files files;
};

// Runs the commands in a fresh directory: all in one run, executed `how`,
// or each in a run of its own.
Ending run_commands(const std::vector<Lines>& commands, bool one_run,
                    Execution how = Execution::sequential) {
  vorn::test::TempDir dir;
  write_inputs(dir);
  vorn::test::ScopedCwd cwd(dir.path());
  Ending end;
  auto run = [&](const Lines& lines) {
    // One command to a run: nothing to wait for, nothing to run beside it.
    std::ostringstream out, err;
    Lines script = lines;
    script.push_back("Command: q");
    const int status =
        run_script_text(vorn::test::crlf(script), dir.path() + "/", out, err, false, "s.vrc", how);
    if (status != 0) end.failed = true;
  };
  if (one_run) {
    Lines all;
    for (const Lines& c : commands) all.insert(all.end(), c.begin(), c.end());
    run(all);
  } else {
    for (const Lines& c : commands) run(c);
  }
  // A file keeps the case of the name that first made it, which one run
  // and several need not share.
  for (const std::string& name : vorn::test::list_dir(dir.path()))
    end.files.emplace_back(upper(name), vorn::test::read_file(dir / name));
  std::sort(end.files.begin(), end.files.end());
  return end;
}

// Commands on masks and their buffers, windows, clips, alignments, renames,
// shapefile imports and exports, on a few names so that they read each
// other's results.
class MaskCommands {
 public:
  // `files`: shapefile imports, exports and the wide raster w too.
  explicit MaskCommands(uint32_t seed, bool files = false) : gen_(seed), files_(files) {}

  Lines command() {
    const std::string x = name(), y = name(), z = name();
    switch (gen_() % (files_ ? 15 : 11)) {
      case 0:
      case 1: {
        static const char* const radii[] = {"0", "1", "2", "3", "5", "40"};
        return {"Command: buffer",
                "Old file: " + x,
                "New file: " + y,
                "Description: b",
                std::string("Radius: ") + pick(radii),
                "Direction: " + std::to_string(1 + gen_() % 15)};
      }
      case 2:
      case 3: {
        Lines clip = {"Command: clip",  "Clip file: " + x,
                      "Old file: " + y, "New file: " + z,
                      "Description: c", std::string("Clip value: ") + (gen_() % 4 ? "1" : "2")};
        // The erases that let a clip wait until read, as the tools write them.
        const unsigned erases = gen_() % 4;
        if (erases & 1) clip.insert(clip.end(), {"Command: erase", "File: " + y});
        if (erases & 2) clip.insert(clip.end(), {"Command: erase", "File: " + x});
        return clip;
      }
      case 4: {
        static const char* const at[] = {"-3", "0", "1", "4", "9", "15", "17", "30"};
        std::string r0 = pick(at), r1 = pick(at), c0 = pick(at), c1 = pick(at);
        if (std::stoi(r1) < std::stoi(r0)) std::swap(r0, r1);
        if (std::stoi(c1) < std::stoi(c0)) std::swap(c0, c1);
        return {"Command: wind",       "Window VORN or DGT file: E",
                "Old file: " + x,      "Use Row/column or X/Y coordinates: R",
                "First row: " + r0,    "Last row: " + r1,
                "First column: " + c0, "Last column: " + c1,
                "New file: " + y,      "Description: w"};
      }
      case 5:
        return {"Command: raster", "Digitizer file: d.dgt",
                "Cell width: 1",   "Polygon or Line/point file: P",
                "VORN file: " + x, "Description: p"};
      case 6:
        return {"Command: al", "Base file: " + x, "File to align: " + y};
      case 7:
        return gen_() % 2 ? Lines{"Command: erase", "File: " + x}
                          : Lines{"Command: rename", "Old file: " + x, "New file: " + y};
      case 8:
        return {gen_() % 2 ? "Command: HEAD " + x + " ,,,,,,,,,6553"
                           : "Command: head," + x + " 1,1,,,,,,,7"};
      case 9:
        return {"Command: resc",
                "Old file: " + x,
                "Enter resampling option, Nearest neighbor or Bilinear: N",
                std::string("Row(y) scale factor: ") + (gen_() % 2 ? "1" : "0.5"),
                std::string("Column(x) scale factor: ") + (gen_() % 2 ? "1" : "2"),
                "New file: " + y,
                "Description: r"};
      case 11:
        return {"Command: imp",          "VORN7 file type: 1",  "Import file type: 9",
                "Shape file: s.shp",     "New VORN file: " + x, "Description: ",
                "Vorn file cell size: 1"};
      case 12:
      case 13:
      case 14: {
        // An export reads a waiting clip or buffer; its file is a result too.
        const bool tiff = gen_() % 2;
        return {"Command: exp",
                "VORN7 file type: 1",
                std::string("Export file type: ") + (tiff ? "6" : "2"),
                "VORN file: " + x,
                tiff ? "New TIFF file: e.tif" : "New Erdas file: e.lan",
                "Color file: .\\g.clr"};
      }
      default:
        return {"Command: stretch",   "File to contrast stretch: " + x,
                "New file: " + y,     "Description: s",
                "New black level: 1", "New white level: 8"};
    }
  }

 private:
  template <typename List>
  std::string pick(const List& list) {
    return list[gen_() % std::size(list)];
  }
  std::string name() {
    static const char* const names[] = {"a", "m", "v", "p", "t$1", "t$2", "T$1.VRN", "r", "w"};
    return names[gen_() % (std::size(names) - (files_ ? 0 : 1))];
  }
  std::mt19937 gen_;
  bool files_;
};

// A rescale of q, its change of zone and a window of that, with header
// edits and erases between them.
Lines zone_chain(std::mt19937& gen) {
  static const char* const factors[] = {"1", "2", "0.5", "1.5", "0.3", "3", "13.7", "0.41"};
  static const char* const rows[] = {"-2", "0", "1", "2", "3", "5", "9", "40", "77"};
  static const char* const ys[] = {"5100004", "5099991", "5099997.5", "5100001", "5099989"};
  static const char* const xs[] = {"299990", "300004", "299996.2", "299979", "300011.5"};
  static const char* const edits[] = {"1,1,,,,,,,7", ",,,,,,,,,6553", "3,-2,,,,,,d,,",
                                      ",,,,,,4,,0,", "-5,9,,,,,,,3,2"};
  auto pick = [&](const auto& list) { return std::string(list[gen() % std::size(list)]); };
  auto ordered = [&](const auto& list, bool down) {
    std::string p = pick(list), q = pick(list);
    while (std::stod(p) == std::stod(q)) q = pick(list);
    if ((std::stod(p) > std::stod(q)) != down) std::swap(p, q);
    return std::pair{p, q};
  };
  Lines lines = {"Command: resc",
                 "Old file: q",
                 std::string("Enter resampling option, Nearest neighbor or Bilinear: ") +
                     (gen() % 2 ? "N" : "B"),
                 "Row(y) scale factor: " + pick(factors),
                 "Column(x) scale factor: " + pick(factors),
                 "New file: t$r",
                 "Description: r"};
  auto add = [&](Lines more) { lines.insert(lines.end(), more.begin(), more.end()); };
  if (gen() % 3 == 0) add({"Command: HEAD t$r " + pick(edits)});
  if (gen() % 4 == 0) add({"Command: HEAD q " + pick(edits)});
  add({"Command: proj", "Old file: t$r", "UTM zone of old file: 14", "New file: t$z",
       "Description: zone", "UTM zone of new file: 15"});
  if (gen() % 3 == 0) add({"Command: HEAD t$z " + pick(edits)});
  if (gen() % 4 == 0)
    add({"Command: HEAD " + std::string(gen() % 2 ? "q " : "t$r ") + pick(edits)});
  if (gen() % 2) add({"Command: erase", "File: t$r"});
  if (gen() % 2) {
    const auto [r0, r1] = ordered(rows, false);
    const auto [c0, c1] = ordered(rows, false);
    add({"Command: wind", "Window VORN or DGT file: E", "Old file: t$z",
         "Use Row/column or X/Y coordinates: R", "First row: " + r0, "Last row: " + r1,
         "First column: " + c0, "Last column: " + c1, "New file: w", "Description: w"});
  } else {
    const auto [top, bottom] = ordered(ys, true);
    const auto [left, right] = ordered(xs, false);
    add({"Command: wind", "Window VORN or DGT file: E", "Old file: t$z",
         "Use Row/column or X/Y coordinates: X", "Top Y coordinate: " + top,
         "Bottom Y coordinate: " + bottom, "Left X coordinate: " + left,
         "Right X coordinate: " + right, "New file: w", "Description: w"});
  }
  if (gen() % 2) add({"Command: erase", "File: t$z"});
  return lines;
}

// A mosaic in batches as the tools write it (each batch's result replaces
// its base: mos, erase, rename), its last base kept or erased, with other
// commands before it, after it and now and then between its batches, and
// names that alias (t$1, T$1.VRN) or come back among the overlays.
std::vector<Lines> mosaic_batches(std::mt19937& gen, MaskCommands& others) {
  // Mostly rasters on the base's lattice; now and then one that is not
  // there, grows the lattice or is a name of the chain.
  static const char* const inputs[] = {"m", "v"};
  static const char* const odd[] = {"a", "p", "w", "t$2", "T$1.VRN"};
  static const char* const results[] = {"t$1", "t$1", "T$1.VRN", "t$2", "r"};
  auto pick = [&](const auto& list) { return std::string(list[gen() % std::size(list)]); };
  auto mos = [&](const std::string& base, const std::string& result) {
    const size_t count = 2 + gen() % 3;
    Lines lines = {"Command: mos", "DGT or VORN file: E",
                   "Number of old files: " + std::to_string(count), "Base file: " + base};
    for (size_t k = 1; k < count; ++k)
      lines.push_back("Overlay file: " + (gen() % 8 ? pick(inputs) : pick(odd)));
    lines.insert(lines.end(), {"New file: " + result, "Description: mosaic"});
    return lines;
  };
  std::vector<Lines> commands;
  for (uint32_t k = gen() % 3; k > 0; --k) commands.push_back(others.command());
  const std::string base = gen() % 4 ? "a" : pick(odd);
  const std::string result = pick(results);
  commands.push_back(mos(base, result));
  for (uint32_t batch = 1 + gen() % 4; batch > 0; --batch) {
    if (gen() % 6 == 0) commands.push_back(others.command());
    commands.push_back({"Command: erase", "File: " + base});
    commands.push_back({"Command: rename", "Old file: " + result, "New file: " + base});
    commands.push_back(mos(base, result));
  }
  switch (gen() % 4) {
    case 0:
      commands.push_back({"Command: erase", "File: " + base});
      break;
    case 1:
      commands.push_back(others.command());
      break;
    default:
      break;
  }
  return commands;
}

// Runs each script's commands in one run, one command after another and
// with independent commands at once, and each in a run of its own (with
// `gdal_writes_cells`, its exports' cells handed to GDAL); on the first
// difference lists the script and stops.
void expect_same_files(const std::vector<std::vector<Lines>>& scripts,
                       bool gdal_writes_cells = false) {
  for (size_t run = 0; run < scripts.size(); ++run) {
    SCOPED_TRACE(run);
    const std::vector<Lines>& commands = scripts[run];
    const Ending each = [&] {
      std::optional<vorn::test::ScopedEnv> through;
      if (gdal_writes_cells) through.emplace("VORN_ENGINE_EXPORT_THROUGH_GDAL", "1");
      return run_commands(commands, false);
    }();
    for (Execution how : {Execution::sequential, Execution::dataflow}) {
      SCOPED_TRACE(how == Execution::sequential ? "sequential" : "dataflow");
      const Ending one = run_commands(commands, true, how);
      EXPECT_EQ(one.failed, each.failed);
      ASSERT_EQ(one.files.size(), each.files.size());
      for (size_t n = 0; n < one.files.size(); ++n) {
        EXPECT_EQ(one.files[n].first, each.files[n].first);
        EXPECT_TRUE(one.files[n].second == each.files[n].second) << one.files[n].first;
      }
    }
    if (::testing::Test::HasFailure()) {
      for (const Lines& c : commands)
        for (const std::string& line : c) ADD_FAILURE() << line;
      return;
    }
  }
}

// A result that a group of commands run at once puts in place of a raster
// whose cells were still to be made (a buffer of a mask, a polygon) is
// written as made, not replaced by the cells the old one would have had.
TEST(OneRunPerCommand, AResultInPlaceOfAWaitingMaskIsWrittenAsMade) {
  register_all_commands();
  const Lines buffer_v = {"Command: buffer", "Old file: v", "New file: T$1.VRN",
                          "Description: b",  "Radius: 1",   "Direction: 10"};
  const Lines failing = {"Command: stretch", "File to contrast stretch: r", "New file: v",
                         "Description: s",   "New black level: 1",          "New white level: 8"};
  const Lines head_m = {"Command: head,m 1,1,,,,,,,7"};
  const Lines buffer_again = {"Command: buffer", "Old file: T$1.VRN", "New file: T$1.VRN",
                              "Description: b",  "Radius: 5",         "Direction: 4"};
  const Lines clip = {"Command: clip", "Clip file: v",   "Old file: m",
                      "New file: t$2", "Description: c", "Clip value: 1"};
  const Lines mask_buffer = {"Command: buffer", "Old file: m", "New file: t$2",
                             "Description: b",  "Radius: 1",   "Direction: 15"};
  const Lines polygon = {"Command: raster", "Digitizer file: d.dgt",
                         "Cell width: 1",   "Polygon or Line/point file: P",
                         "VORN file: t$2",  "Description: p"};
  expect_same_files({{buffer_v, failing, mask_buffer, head_m, buffer_again, clip},
                     {buffer_v, failing, polygon, head_m, buffer_again, clip}});
}

// An alignment onto its own lattice of a buffer whose rows wait, among
// commands run at once, keeps the buffer's cells.
TEST(OneRunPerCommand, AWaitingBufferAlignedInPlaceKeepsItsCells) {
  register_all_commands();
  const Lines window = {"Command: wind",    "Window VORN or DGT file: E",
                        "Old file: m",      "Use Row/column or X/Y coordinates: R",
                        "First row: 0",     "Last row: 1",
                        "First column: -3", "Last column: 1",
                        "New file: p",      "Description: w"};
  const Lines buffer_p = {"Command: buffer", "Old file: p", "New file: t$1",
                          "Description: b",  "Radius: 0",   "Direction: 10"};
  const Lines erase_r = {"Command: erase", "File: r"};
  const Lines buffer_m = {"Command: buffer", "Old file: m", "New file: r",
                          "Description: b",  "Radius: 0",   "Direction: 13"};
  const Lines align = {"Command: al", "Base file: p", "File to align: t$1"};
  expect_same_files({{window, buffer_p, erase_r, buffer_m, align}, {window, buffer_p, align}});
}

TEST(OneRunPerCommand, WindowsOfChangesOfZoneOfRescalesLeaveTheSameFiles) {
  register_all_commands();
  std::mt19937 gen(20261225);
  std::vector<std::vector<Lines>> scripts;
  for (int run = 0; run < 60; ++run) {
    // Split into its commands.
    std::vector<Lines> commands;
    for (const std::string& line : zone_chain(gen)) {
      if (line.rfind("Command:", 0) == 0) commands.emplace_back();
      commands.back().push_back(line);
    }
    scripts.push_back(std::move(commands));
  }
  expect_same_files(scripts);
}

TEST(OneRunPerCommand, RandomMaskScriptsLeaveTheSameFiles) {
  register_all_commands();
  MaskCommands maker(122512);
  std::vector<std::vector<Lines>> scripts;
  for (int run = 0; run < 120; ++run) {
    std::vector<Lines> commands;
    const int count = 2 + run % 9;
    commands.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) commands.push_back(maker.command());
    scripts.push_back(std::move(commands));
  }
  expect_same_files(scripts);
}

// The same with shapefile imports (read without GDAL) and TIFF and Erdas
// exports among the commands, and a raster of many strips, some of nothing
// but the offsite value: exports whose cells are copied in on several
// threads, of results made whole or still waiting, leave the files GDAL
// writes when handed every cell.
TEST(OneRunPerCommand, RandomScriptsWithImportsAndExportsLeaveTheSameFiles) {
  register_all_commands();
  MaskCommands maker(251225, true);
  std::vector<std::vector<Lines>> scripts;
  for (int run = 0; run < 160; ++run) {
    std::vector<Lines> commands;
    const int count = 2 + run % 9;
    commands.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) commands.push_back(maker.command());
    scripts.push_back(std::move(commands));
  }
  expect_same_files(scripts, true);
}

// Mosaics in batches, the last batch's result made in the same pass as the
// first's where its base stays: the files are those each batch leaves made
// in a run of its own.
TEST(OneRunPerCommand, RandomMosaicsInBatchesLeaveTheSameFiles) {
  register_all_commands();
  std::mt19937 gen(25122026);
  MaskCommands others(261225);
  std::vector<std::vector<Lines>> scripts(80);
  for (std::vector<Lines>& commands : scripts) commands = mosaic_batches(gen, others);
  expect_same_files(scripts);
}

}  // namespace
}  // namespace vorn::host
