// Mosaics in batches, as the tools write them: each batch's result replaces
// its base (mos, erase, rename). A batch whose result keeps the base's lattice
// takes the base's cells and writes only what its overlays cover; the files
// must be those a mosaic made from scratch gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "host/engine.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::cells_of;
using test::grid;
using Rows = std::vector<std::string>;

// Checks that the shortcuts for mosaics made in batches change nothing in the result. The first
// tests call the raster operations directly and compare header bytes and cells with those of a
// plain mosaic. The next ones check what the workspace allows once a raster's cells are taken, and
// how long a result made ahead stays with its raster. The last ones run whole scripts through the
// engine, where each batch writes OUT.VRN and an erase and a rename make it the next base, and
// compare the files byte for byte.
TEST(MosaicOnBase, GivesTheCellsOfAMosaicFromScratch) {
  const Raster base = grid({"11XX", "1XX1", "XXXX"}, 0.5, 2.5);
  struct Case {
    const char* what;
    std::vector<Raster> overlays;
  };
  // In the second case both overlays lie on the same four cells, which the base leaves empty. The
  // upper right one is empty in the first overlay too, so only the second can fill it.
  const Case cases[] = {
      {"one inside", {grid({"22", "2X"}, 1.5, 2.5)}},
      {"the first with data wins", {grid({"3X", "33"}, 1.5, 1.5), grid({"44", "44"}, 1.5, 1.5)}},
      {"one over the whole base", {grid({"5555", "5X55", "5555"}, 0.5, 2.5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The base goes first, as both ways of making the mosaic take it from the front of the list.
    std::vector<const Raster*> inputs{&base};
    for (const Raster& o : c.overlays) inputs.push_back(&o);
    const Raster expected = mosaic(inputs);
    std::optional<Raster> result = mosaic_header_on_base(inputs);
    ASSERT_TRUE(result);
    // Comparing the encoded headers covers what a file's header would hold, without naming the
    // fields one by one.
    EXPECT_EQ(encode_vorn_header(*result), encode_vorn_header(expected));
    // The header comes without the base's cells, so they are put in before the overlays are
    // written. The overlays start at the second input because the base is already there.
    result->cells = base.cells;
    mosaic_overlays_into(*result, std::vector<const Raster*>(inputs.begin() + 1, inputs.end()));
    EXPECT_EQ(cells_of(*result), cells_of(expected));
  }
}

TEST(MosaicOnBase, NoneWhenTheLatticeGrows) {
  const Raster base = grid({"11", "11"}, 0.5, 1.5);
  const Raster beyond = grid({"22", "22"}, 1.5, 1.5);  // one column east of the base
  EXPECT_FALSE(mosaic_header_on_base({&base, &beyond}));
  // One cell on the base's upper left cell, so the lattice stays as it is and a header is given.
  const Raster inside = grid({"2"}, 0.5, 1.5);
  EXPECT_TRUE(mosaic_header_on_base({&base, &inside}));
  Raster other_zone = inside;
  other_zone.zone = 16;
  // The extent fits inside the base, yet a different zone is an error and not merely a reason to
  // give no header.
  EXPECT_THROW(mosaic_header_on_base({&base, &other_zone}), CommandError);
}

// The batch after, whose base the batches' result stays, made in the same
// pass: the cells a mosaic of that result with its overlays gives, where it
// keeps the result's lattice; none where it grows, the batches' result made
// all the same.
TEST(MosaicOfBatches, MakesTheBatchAfterInTheSamePass) {
  const Raster base = grid({"11XX", "1XX1", "XXXX"}, 0.5, 2.5);
  const Raster first = grid({"22", "2X"}, 1.5, 2.5);
  const Raster second = grid({"3X", "33"}, 2.5, 1.5);
  // Only the first batch names its base. The second lists overlays alone, since its base is the
  // result of the first, as the two plain mosaics below spell out.
  const std::vector<std::vector<const Raster*>> batches{{&base, &first}, {&second}};
  const Raster one = mosaic({&base, &first});
  const Raster batches_result = mosaic({&one, &second});
  const Raster inside = grid({"44", "4X"}, 0.5, 1.5);
  // The result keeps the base's four columns, centred at 0.5 to 3.5. This raster covers 3.5 and
  // 4.5.
  const Raster beyond = grid({"55"}, 3.5, 0.5);  // one column east of the result
  struct Case {
    const char* what;
    const Raster* then;
    bool made;
  };
  const Case cases[] = {{"inside the lattice", &inside, true}, {"growing it", &beyond, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Raster> then_result;
    const std::optional<Raster> result = mosaic_of_batches(batches, {c.then}, then_result);
    ASSERT_TRUE(result);
    EXPECT_EQ(encode_vorn_header(*result), encode_vorn_header(batches_result));
    EXPECT_EQ(cells_of(*result), cells_of(batches_result));
    // The batches' own result was checked above in both cases. Only the result made ahead may be
    // absent, and it must be known to exist before it is read.
    ASSERT_EQ(then_result.has_value(), c.made);
    if (!c.made) continue;
    const Raster expected = mosaic({&batches_result, c.then});
    EXPECT_EQ(encode_vorn_header(*then_result), encode_vorn_header(expected));
    EXPECT_EQ(cells_of(*then_result), cells_of(expected));
  }
}

TEST(TakeCells, MovesTheCellsAndOnlyAnEraseMayFollow) {
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  write_vorn("KEEP.VRN", grid({"12", "34"}, 0.5, 1.5));
  const std::string before = vorn::test::read_file(dir / "KEEP.VRN");
  DiskWorkspace w;
  Raster big = make_raster(1200, 1000, 0.5, 1199.5, 1, 1);  // in a scratch file of its own
  big.cells.assign(big.cell_count(), 7);
  w.put("base", std::move(big));
  const uint8_t* cells = w.get("base").cells.data();
  std::optional<CellStore> taken = w.take_cells("base");
  ASSERT_TRUE(taken);
  EXPECT_EQ(std::as_const(*taken).data(), cells);  // moved, not copied
  // The name stays taken although the cells are gone. Reading or renaming the raster would hand on
  // a raster without cells, so both throw.
  EXPECT_TRUE(w.exists("base"));
  EXPECT_THROW(w.get("base"), CommandError);
  EXPECT_THROW(w.rename("base", "other"), CommandError);
  // A hollow raster is never written: the run's files stay as they were.
  w.erase("KEEP");
  // The erase of KEEP is still waiting at this point. The flush has to refuse before it carries
  // out any change, or KEEP.VRN would be gone although the run failed.
  EXPECT_THROW(w.flush(), CommandError);
  EXPECT_EQ(vorn::test::read_file(dir / "KEEP.VRN"), before);
  EXPECT_FALSE(vorn::test::file_exists(dir / "base.vrn"));
  // Erasing the hollow raster frees its name, and a new raster can then be put there and read as
  // usual.
  w.erase("base");
  EXPECT_FALSE(w.exists("base"));
  w.put("base", grid({"1"}, 0.5, 0.5));
  EXPECT_EQ(cells_of(w.get("base")), (Rows{"1"}));
}

// A result made ahead for a later command goes with its raster through a
// rename and is dropped with any change of it, as a mark is; it is taken once.
TEST(MadeAhead, GoesWithARenameAndIsDroppedWithAChange) {
  vorn::test::TempDir dir;
  vorn::test::ScopedCwd cwd(dir.path());
  struct Case {
    const char* what;
    std::function<void(DiskWorkspace&)> between;
    const char* name;  // where it is looked for
    bool kept;
  };
  // The two edits go through the getters that allow changes, one for the header and one for the
  // cells. Erasing and putting a raster under the same name must not pass the old result on to the
  // new one.
  const Case cases[] = {
      {"nothing between", [](DiskWorkspace&) {}, "base", true},
      {"a rename", [](DiskWorkspace& w) { w.rename("base", "other"); }, "other", true},
      {"a header edit", [](DiskWorkspace& w) { w.get_header_mutable("base").offsite = 3; }, "base",
       false},
      {"a change of its cells", [](DiskWorkspace& w) { w.get_mutable("base").cells[0] = 3; },
       "base", false},
      {"a new raster of its name",
       [](DiskWorkspace& w) {
         w.erase("base");
         w.put("base", grid({"9"}, 0.5, 0.5));
       },
       "base", false},
      {"its cells taken", [](DiskWorkspace& w) { w.take_cells("base"); }, "base", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskWorkspace w;
    w.put("base", grid({"12", "34"}, 0.5, 1.5));
    // A raster just put in has nothing made ahead, so what is found later comes from the call
    // below.
    EXPECT_FALSE(w.take_made_ahead("base"));
    w.keep_made_ahead("base", {"the batch after", grid({"56", "78"}, 0.5, 1.5)});
    c.between(w);
    std::optional<Workspace::MadeAhead> made = w.take_made_ahead(c.name);
    ASSERT_EQ(made.has_value(), c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(made->made_for, "the batch after");
    EXPECT_EQ(cells_of(made->raster), (Rows{"56", "78"}));
    EXPECT_FALSE(w.take_made_ahead(c.name)) << "taken once";
  }
}

class MosaicBatches : public ::testing::Test {
 protected:
  void SetUp() override { register_all_commands(); }

  int run(const std::vector<std::string>& lines) {
    vorn::test::ScopedCwd cwd(dir_.path());
    std::ostringstream out;
    // Clears the messages of the run before, so that a test with several runs can tell them apart.
    err_.str("");
    return run_script_text(vorn::test::crlf(lines), dir_.path() + "/", out, err_);
  }
  void write(const std::string& name, const Raster& r) { write_vorn(dir_ / name, r); }
  // The bytes of the file a mosaic of `inputs` made from scratch gives.
  std::string from_scratch(const std::vector<std::string>& inputs) {
    std::vector<Raster> rasters;
    for (const std::string& name : inputs) rasters.push_back(read_vorn(dir_ / name));
    // The pointers are taken in a second loop, once the rasters are all read: a vector that grows
    // may move its elements and leave earlier pointers dangling.
    std::vector<const Raster*> pointers;
    for (const Raster& r : rasters) pointers.push_back(&r);
    Raster r = mosaic(pointers);
    // The same description as in mos(), because the files are compared whole, header included.
    r.description = "Created in mosaic_quarter_quads";
    write_vorn(dir_ / "expected.vrn", r);
    return vorn::test::read_file(dir_ / "expected.vrn");
  }

  vorn::test::TempDir dir_;
  std::ostringstream err_;
};

// The number of old files counts the base too, so two overlays give 3.
std::vector<std::string> mos(const std::vector<std::string>& overlays) {
  std::vector<std::string> lines{"Command: mos", "DGT or VORN file: E",
                                 "Number of old files: " + std::to_string(overlays.size() + 1),
                                 "Base file: basefile"};
  for (const std::string& o : overlays) lines.push_back("Overlay file: " + o);
  lines.insert(lines.end(), {"New file: OUT.VRN", "Description: Created in mosaic_quarter_quads"});
  return lines;
}

// The old base is erased first, so that its name is free for the rename.
std::vector<std::string> replace_base() {
  return {"Command: erase", "File: basefile.vrn", "Command: rename", "Old file: OUT.VRN",
          "New file: basefile.vrn"};
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(MosaicBatches, GiveTheFilesOfAMosaicFromScratch) {
  // Large enough for scratch files; the first batch grows the lattice, the
  // second and third keep it.
  Raster base = make_raster(1000, 1200, 0.5, 999.5, 1, 1);
  base.cells.assign(base.cell_count(), 255);
  // Fills the upper left quarter with values from 0 to 199, which never meet the 255 that marks an
  // empty cell.
  for (int32_t i = 0; i < 500; ++i)
    for (int32_t j = 0; j < 600; ++j) base.at(i, j) = static_cast<uint8_t>((i + j) % 200);
  write("t$1.vrn", base);
  auto overlay = [](int32_t rows, int32_t columns, double left, double top, uint8_t value) {
    Raster r = make_raster(rows, columns, left, top, 1, 1);
    r.cells.assign(r.cell_count(), value);
    // One empty cell in each third row, moving along with the row: row 0 at column 0, row 3 at
    // column 3. What lies in the other inputs can show through there.
    for (int32_t i = 0; i < rows; i += 3) r.at(i, i % columns) = 255;  // holes
    return r;
  };
  // Its columns run to 1399.5 and its top row is at 1199.5, while the base ends at 1199.5 and
  // 999.5: the lattice gains 200 columns and 200 rows.
  write("t$2.vrn", overlay(400, 300, 1100.5, 1199.5, 2));  // north-east, beyond the base
  write("t$3.vrn", overlay(600, 700, 300.5, 799.5, 3));
  write("t$4.vrn", overlay(300, 300, 1000.5, 1099.5, 4));
  write("t$5.vrn", overlay(200, 1500, 0.5, 199.5, 5));
  // Both expected files are made before the run, as its first command renames t$1.vrn away.
  const std::string after_two = from_scratch({"t$1.vrn", "t$2.vrn", "t$3.vrn", "t$4.vrn"});
  const std::string after_three =
      from_scratch({"t$1.vrn", "t$2.vrn", "t$3.vrn", "t$4.vrn", "t$5.vrn"});
  ASSERT_EQ(run(join({{"Command: rename", "Old file: t$1.vrn", "New file: basefile.vrn"},
                      mos({"t$2.vrn"}),
                      replace_base(),
                      mos({"t$3.vrn", "t$4.vrn"}),
                      replace_base(),
                      mos({"t$5.vrn"}),
                      {"Command: q"}})),
            0)
      << err_.str();
  // The last batch's base stays: it is the second batch's result.
  EXPECT_EQ(vorn::test::read_file(dir_ / "basefile.vrn"), after_two);
  // No erase and rename follow the last batch, so its result is still under the name it was
  // written to.
  EXPECT_EQ(vorn::test::read_file(dir_ / "OUT.VRN"), after_three);
}

TEST_F(MosaicBatches, ABaseReadAgainKeepsItsCells) {
  Raster base = make_raster(1000, 1200, 0.5, 999.5, 1, 1);
  base.cells.assign(base.cell_count(), 1);
  // Lies well within the base, so the mosaic keeps the base's lattice and could take over its
  // cells. The cases check that the base is still whole where it stays.
  Raster inside = make_raster(100, 100, 10.5, 109.5, 1, 1);
  inside.cells.assign(inside.cell_count(), 2);
  write("basefile.vrn", base);
  write("t$2.vrn", inside);
  const std::string before = vorn::test::read_file(dir_ / "basefile.vrn");
  const std::string expected = from_scratch({"basefile.vrn", "t$2.vrn"});
  struct Case {
    const char* what;
    std::vector<std::string> after;  // what follows the mosaic
    const char* result;              // where the mosaic ends up
  };
  const Case cases[] = {
      {"the script ends", {"Command: q"}, "OUT.VRN"},
      {"another command reads it first",
       {"Command: rename", "Old file: basefile.vrn", "New file: kept.vrn", "Command: erase",
        "File: kept.vrn", "Command: rename", "Old file: OUT.VRN", "New file: kept.vrn",
        "Command: q"},
       "kept.vrn"},
      {"another file is erased", {"Command: erase", "File: t$2.vrn", "Command: q"}, "OUT.VRN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may have renamed or erased the inputs, so both are written again before each one.
    write("basefile.vrn", base);
    write("t$2.vrn", inside);
    ASSERT_EQ(run(join({mos({"t$2.vrn"}), c.after})), 0) << err_.str();
    // The second case renames the base away and then erases it, so there is no such file left to
    // compare.
    if (vorn::test::file_exists(dir_ / "basefile.vrn")) {
      EXPECT_EQ(vorn::test::read_file(dir_ / "basefile.vrn"), before);
    }
    EXPECT_EQ(vorn::test::read_file(dir_ / c.result), expected);
    // Removed so that the next case cannot pass on a result left over from this one.
    std::remove((dir_ / c.result).c_str());
  }
}

// Mosaics of many batches: the first batch makes the result of the last
// batch whose base is erased after it. Each script must give the files it
// gives run batch by batch, one engine run each (what it did before).
TEST_F(MosaicBatches, ManyBatchesGiveTheFilesOfOneRunPerBatch) {
  auto sheet = [](int32_t rows, int32_t columns, double left, double top, uint8_t value,
                  double cell = 1) {
    Raster r = make_raster(rows, columns, left, top, cell, cell);
    // The cells at 0, 7, 14 and so on are empty, and the others hold value to value + 2. The
    // sheets' values lie 10 apart, so a cell tells which sheet it came from: with value 10, cell 1
    // holds 11 and cell 8 holds 12.
    for (size_t k = 0; k < r.cell_count(); ++k)
      r.cells[k] = k % 7 == 0 ? 255 : static_cast<uint8_t>(value + k % 3);  // holes
    return r;
  };
  struct Case {
    const char* what;
    std::vector<Raster> sheets;             // t$1 .. t$n
    std::vector<std::vector<int>> batches;  // overlays by sheet number, the first batch's base t$1
    std::vector<std::string> tail;          // after the last batch
  };
  // In the first case the last sheet starts at 300.5, 100 columns west of the sheets before it, so
  // the last batch grows the lattice. In the second it covers 1100.5 to 1399.5 and 899.5 to 700.5,
  // inside the first sheet.
  const Case cases[] = {
      {"growing east, south and west; the last base stays",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.5, 1099.5, 20),
        sheet(600, 500, 700.5, 700.5, 30), sheet(300, 300, 400.5, 300.5, 40),
        sheet(700, 400, 1500.5, 400.5, 50), sheet(200, 1600, 300.5, 99.5, 60)},
       {{2}, {3, 4}, {5}, {6}},
       {"Command: q"}},
      {"the last batch inside the lattice, its base kept",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.5, 1099.5, 20),
        sheet(600, 500, 700.5, 700.5, 30), sheet(300, 300, 400.5, 300.5, 40),
        sheet(200, 300, 1100.5, 899.5, 50)},
       {{2}, {3}, {4}, {5}},
       {"Command: q"}},
      {"the last batch of two inside the lattice, its base kept",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.5, 1099.5, 20),
        sheet(600, 500, 700.5, 700.5, 30), sheet(300, 300, 400.5, 300.5, 40),
        sheet(300, 600, 800.5, 599.5, 50), sheet(500, 500, 900.5, 899.5, 60)},
       {{2}, {3, 4}, {5, 6}},
       {"Command: q"}},
      {"the last base erased too",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.5, 1099.5, 20),
        sheet(600, 500, 700.5, 700.5, 30), sheet(300, 300, 400.5, 300.5, 40)},
       {{2}, {3}, {4}},
       {"Command: erase", "File: basefile.vrn", "Command: q"}},
      {"an overlay off the lattice",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.25, 1099.25, 20),
        sheet(300, 450, 700.7, 700.7, 30, 2), sheet(300, 300, 400.5, 300.5, 40)},
       {{2}, {3}, {4}},
       {"Command: q"}},
      {"a later overlay that cannot be read fails its batch",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.5, 1099.5, 20),
        sheet(600, 500, 700.5, 700.5, 30), sheet(300, 300, 400.5, 300.5, 40)},
       {{2}, {3}, {4}},
       {"Command: q"}},
      {"a later overlay in another zone fails its batch",
       {sheet(500, 800, 1000.5, 999.5, 10), sheet(400, 900, 1700.5, 1099.5, 20),
        sheet(600, 500, 700.5, 700.5, 30), sheet(300, 300, 400.5, 300.5, 40)},
       {{2}, {3}, {4}},
       {"Command: q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Index 0 holds what separate runs leave and index 1 what the single run leaves.
    std::vector<std::string> made[2];
    std::string log[2];
    for (int one_run = 0; one_run < 2; ++one_run) {
      // Results of the other way or of the case before would otherwise pass for results of this
      // one. The sheets are written again as well, since the runs rename t$1.vrn.
      for (const char* f : {"basefile.vrn", "OUT.VRN"}) std::remove((dir_ / f).c_str());
      for (size_t k = 0; k < c.sheets.size(); ++k) {
        Raster s = c.sheets[k];
        // The text of the case switches this on: the word zone in it puts the last sheet into
        // another zone, and "cannot be read" below spoils the last sheet's file. Rewording a case
        // can therefore change what it tests.
        if (std::string(c.what).find("zone") != std::string::npos && k + 1 == c.sheets.size())
          s.zone = 14;
        write("t$" + std::to_string(k + 1) + ".vrn", s);
      }
      if (std::string(c.what).find("cannot be read") != std::string::npos)
        vorn::test::write_file(dir_ / ("t$" + std::to_string(c.sheets.size()) + ".vrn"),
                               "not a raster");
      std::vector<std::vector<std::string>> runs{
          {"Command: rename", "Old file: t$1.vrn", "New file: basefile.vrn"}};
      for (size_t b = 0; b < c.batches.size(); ++b) {
        std::vector<std::string> overlays;
        for (int n : c.batches[b]) overlays.push_back("t$" + std::to_string(n) + ".vrn");
        if (b > 0) {
          // With separate runs a new script begins here, so the erase and rename of one batch open
          // the run of the next and work on files read back from disk. In a single run they are
          // added to the same script.
          if (!one_run) runs.emplace_back();
          runs.back() = join({runs.back(), replace_base()});
        }
        runs.back() = join({runs.back(), mos(overlays)});
      }
      runs.back() = join({runs.back(), c.tail});
      // The tails bring their own closing command, so only the scripts before the last one still
      // need it.
      for (auto& r : runs)
        if (r.back() != "Command: q") r.push_back("Command: q");
      for (const auto& r : runs) {
        // The status is not checked because some cases are meant to fail. Their messages are
        // gathered instead, run by run.
        run(r);
        log[one_run] += err_.str();
      }
      // A missing file is recorded as a text of its own, so the two ways must also agree on which
      // files exist.
      for (const char* f : {"basefile.vrn", "OUT.VRN"})
        made[one_run].push_back(vorn::test::file_exists(dir_ / f) ? vorn::test::read_file(dir_ / f)
                                                                  : "(none)");
    }
    // Compared as a whole: a printed difference of these files is too large.
    EXPECT_TRUE(made[1][0] == made[0][0]) << "basefile.vrn differs";
    EXPECT_TRUE(made[1][1] == made[0][1]) << "OUT.VRN differs";
    // Two ways that both left nothing would compare as equal, so the single run must have left at
    // least one of the files.
    EXPECT_NE(made[1], (std::vector<std::string>{"(none)", "(none)"}));
    EXPECT_EQ(log[1].find("Runtime") == std::string::npos, true);
    // The messages need not match word for word. It is enough that both ways name the zone, or the
    // sheet t$4, or that neither does; t$4 is the last sheet in the two cases meant to fail.
    EXPECT_EQ(log[1].find("zone") != std::string::npos, log[0].find("zone") != std::string::npos);
    EXPECT_EQ(log[1].find("t$4") != std::string::npos, log[0].find("t$4") != std::string::npos);
  }
}

}  // namespace
}  // namespace vorn::host
