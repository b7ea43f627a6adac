// A raster read from its file whose cells stay as they are: header changes
// rewrite the header alone and renames move the file, with the same bytes
// on disk as writing the raster whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/ops/header_edit.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script_plan.hpp"
#include "host/store/vorn_file.hpp"
#include "host/store/workspace.hpp"
#include "host/tests/fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::crlf;

// Cell bytes no raster in memory holds: they survive only when the engine
// leaves the cell block of the file alone.
constexpr char kMark = 9;

std::string header_of(const Raster& r) {
  auto h = encode_vorn_header(r);
  return std::string(h.begin(), h.end());
}

// The file of `r` with every cell byte replaced by the mark.
std::string marked_file(const Raster& r) {
  return header_of(r) + std::string(r.cell_count(), kMark);
}

std::string whole_file(const Raster& r) {
  return header_of(r) + std::string(r.cells.begin(), r.cells.end());
}

// Overwrites the cell block of a file in place (same file, same length).
void mark_cells(const std::string& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(0, std::ios::end);
  auto size = static_cast<size_t>(f.tellp());
  f.seekp(static_cast<std::streamoff>(kVornHeaderSize));
  std::string marks(size - kVornHeaderSize, kMark);
  f.write(marks.data(), static_cast<std::streamsize>(marks.size()));
}

class HeaderOnly : public ::testing::Test {
 protected:
  void SetUp() override { register_all_commands(); }
  int run(const std::vector<std::string>& lines, Execution how = Execution::as_configured) {
    vorn::test::ScopedCwd cwd(dir_.path());
    return run_script_text(crlf(lines), dir_.path() + "/", out_, err_, false, "script", how);
  }
  std::string file(const std::string& name) { return vorn::test::read_file(dir_ / name); }
  bool on_disk(const std::string& name) { return vorn::test::file_exists(dir_ / name); }
  // A second name for the file now under `name`: a whole write replaces the
  // file under `name`, a header write or a rename keeps it.
  void keep(const std::string& name) {
    std::filesystem::remove(dir_ / "kept");
    std::filesystem::create_hard_link(dir_ / name, dir_ / "kept");
  }
  bool is_kept(const std::string& name) {
    return std::filesystem::equivalent(dir_ / name, dir_ / "kept");
  }

  vorn::test::TempDir dir_;
  std::ostringstream out_, err_;
};

// The base lattice: 1 m cells, centres on half metres, rows numbered from 1.
Raster base_raster() { return test::grid({"111", "111", "111"}, 100.5, 203.5); }
// On the base's lattice, its own numbering (3, 4) and description.
Raster on_lattice() {
  Raster r = test::grid({"12", "34"}, 101.5, 202.5);
  r.first_row = 3;
  r.first_column = 4;
  r.description = "TO ALIGN";
  return r;
}

// Guards: a head edit or an al on the lattice must not rewrite the cells,
// yet must leave exactly the header writing the result whole would give.
TEST_F(HeaderOnly, HeaderChangesKeepTheCellBlock) {
  struct Case {
    const char* what;
    Raster input;
    std::vector<std::string> script;
    Raster expected;
  };
  Raster edited = on_lattice();
  apply_header_edit(edited, parse_head_fields("1,1,,,,,,,200,7"));
  const std::vector<std::string> al = {"Command: al", "Base file: base.vrn", "File to align: a.vrn",
                                       "Command: q"};
  // 0.2 m off the lattice: each cell still lies over the base cell of its place.
  Raster near = test::grid({"12", "34"}, 101.7, 202.3);
  const std::vector<Case> cases = {
      {"head", on_lattice(), {"Command: head,a.vrn 1,1,,,,,,,200,7", "Command: q"}, edited},
      {"HEAD dialogue",
       on_lattice(),
       {"Command: head", "File: a.vrn", "First row = 3 : 1", "First column = 4 : 1",
        "Alternate first row = 202.5 :", "Alternate last row = 201.5 :",
        "Alternate first column = 101.5 :", "Alternate last column = 102.5 :", "Cell area:",
        "Description:", "Offsite: 200", "Command: HEAD a.vrn ,,,,,,,,,7", "Command: q"},
       edited},
      {"al on the lattice", on_lattice(), al, align_to(base_raster(), on_lattice())},
      {"al near the lattice", near, al, align_to(base_raster(), near)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_vorn(dir_ / "base.vrn", base_raster());
    write_vorn(dir_ / "a.vrn", c.input);
    keep("a.vrn");
    ASSERT_EQ(run(c.script), 0) << err_.str();
    EXPECT_EQ(file("a.vrn"), whole_file(c.expected));
    EXPECT_EQ(c.expected.cells, c.input.cells);
    EXPECT_TRUE(is_kept("a.vrn"));
  }
}

// Guards: beside other commands run at once, a header change of a raster
// made before them still writes the header alone (before, the group copied
// every cell and the file was written whole), and the files end as when the
// commands run one after another.
TEST_F(HeaderOnly, HeaderChangesBesideOtherCommandsKeepTheCellBlock) {
  auto with = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const std::vector<std::string> beside = {
      "Command: stretch",   "File to contrast stretch: base.vrn",
      "New file: s.vrn",    "Description: S",
      "New black level: 0", "New white level: 3"};
  const std::vector<std::string> head = with(beside, {"Command: head,a.vrn 1,1,,,,,,,200,7"});
  Raster edited = on_lattice();
  apply_header_edit(edited, parse_head_fields("1,1,,,,,,,200,7"));
  struct Case {
    const char* what;
    std::vector<std::string> script;
    Raster expected;
  };
  const std::vector<Case> cases = {
      {"head", head, edited},
      {"head, then al on the lattice",
       with(head, {"Command: al", "Base file: base.vrn", "File to align: a.vrn"}),
       align_to(base_raster(), edited)},
      {"head, then the cells read",
       with(head, {"Command: stretch", "File to contrast stretch: a.vrn", "New file: t.vrn",
                   "Description: T", "New black level: 0", "New white level: 3"}),
       edited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> script = with(c.script, {"Command: q"});
    ASSERT_EQ(plan_script(script).size(), 1u);
    std::vector<std::string> ends;
    for (Execution how : {Execution::sequential, Execution::dataflow}) {
      for (const char* name : {"s.vrn", "t.vrn"})
        if (on_disk(name)) std::remove((dir_ / name).c_str());
      write_vorn(dir_ / "base.vrn", base_raster());
      write_vorn(dir_ / "a.vrn", on_lattice());
      keep("a.vrn");
      ASSERT_EQ(run(script, how), 0) << err_.str();
      EXPECT_EQ(file("a.vrn"), whole_file(c.expected));
      EXPECT_TRUE(is_kept("a.vrn"));
      ends.push_back(file("s.vrn") + (on_disk("t.vrn") ? file("t.vrn") : ""));
    }
    EXPECT_EQ(ends[0], ends[1]);
  }
}

// Guards: an al that moves cells, or a command that makes new cells under
// the name, must still write the cells.
TEST_F(HeaderOnly, CellChangesWriteTheWholeFile) {
  // Half-metre cells: align keeps every other one.
  Raster off = test::grid({"1234", "5678", "1234", "5678"}, 101.25, 202.75, 0.5);
  write_vorn(dir_ / "base.vrn", base_raster());
  write_vorn(dir_ / "a.vrn", off);
  keep("a.vrn");
  ASSERT_EQ(run({"Command: al", "Base file: base.vrn", "File to align: a.vrn", "Command: q"}), 0)
      << err_.str();
  EXPECT_EQ(file("a.vrn"), whole_file(align_to(base_raster(), off)));
  EXPECT_FALSE(is_kept("a.vrn"));
  EXPECT_EQ(file("kept"), whole_file(off));

  // A head edit first, then new cells under the same name.
  write_vorn(dir_ / "b.vrn", on_lattice());
  ASSERT_EQ(run({"Command: head,b.vrn 1,1", "Command: stretch", "File to contrast stretch: b.vrn",
                 "New file: b.vrn", "Description: S", "New black level: 0", "New white level: 3",
                 "Command: q"}),
            0)
      << err_.str();
  Raster b = on_lattice();
  apply_header_edit(b, parse_head_fields("1,1"));
  b = stretch(b, 0, 3);
  b.description = "S";
  EXPECT_EQ(file("b.vrn"), whole_file(b));
}

// Guards: renames move the file and erases after
// them remove the right files; an erased name may be taken by a rename.
TEST_F(HeaderOnly, RenamesMoveTheFile) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
    std::vector<std::string> gone;
    std::string result;  // file holding a's cells, empty: none
    bool edited;         // its header carries the edit "1,1"
  };
  const std::vector<Case> cases = {
      {"rename",
       {"Command: rename", "Old file: a.vrn", "New file: b.vrn"},
       {"a.vrn"},
       "b.vrn",
       false},
      {"rename then head",
       {"Command: rename", "Old file: a", "New file: b", "Command: head,b 1,1"},
       {"a.vrn"},
       "b.vrn",
       true},
      {"head then rename",
       {"Command: head,a 1,1", "Command: rename", "Old file: a", "New file: b"},
       {"a.vrn"},
       "b.vrn",
       true},
      {"erase then rename onto the erased name",
       {"Command: erase", "File: x.vrn", "Command: rename", "Old file: a.vrn", "New file: x.vrn"},
       {"a.vrn"},
       "x.vrn",
       false},
      {"rename then erase",
       {"Command: rename", "Old file: a.vrn", "New file: b.vrn", "Command: erase", "File: b.vrn"},
       {"a.vrn", "b.vrn"},
       "",
       false},
      {"rename and back",
       {"Command: rename", "Old file: a", "New file: b", "Command: rename", "Old file: b",
        "New file: a"},
       {"b.vrn"},
       "a.vrn",
       false},
      {"rename by case only",
       {"Command: rename", "Old file: a", "New file: A"},
       {},
       "a.vrn",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"a.vrn", "b.vrn", "x.vrn"})
      if (on_disk(name)) std::remove((dir_ / name).c_str());
    write_vorn(dir_ / "a.vrn", on_lattice());
    write_vorn(dir_ / "x.vrn", base_raster());
    keep("a.vrn");
    std::vector<std::string> script = c.script;
    script.push_back("Command: q");
    ASSERT_EQ(run(script), 0) << err_.str();
    for (const std::string& name : c.gone) EXPECT_FALSE(on_disk(name)) << name;
    if (c.result.empty()) continue;
    Raster expected = on_lattice();
    if (c.edited) apply_header_edit(expected, parse_head_fields("1,1"));
    EXPECT_EQ(file(c.result), whole_file(expected));
    EXPECT_TRUE(is_kept(c.result));
  }
}

// Guards: the header write at the end leaves the cell bytes of the file as
// they are, which a rewrite from memory would not.
TEST_F(HeaderOnly, FlushWritesTheHeaderAlone) {
  vorn::test::ScopedCwd cwd(dir_.path());
  write_vorn(dir_ / "a.vrn", on_lattice());
  write_vorn(dir_ / "b.vrn", on_lattice());
  DiskWorkspace w;
  apply_header_edit(w.get_header_mutable("a"), parse_head_fields("1,1,,,,,,NEW"));
  w.get("b");  // read, unchanged: not written at all
  mark_cells(dir_ / "a.vrn");
  mark_cells(dir_ / "b.vrn");
  w.flush();
  Raster expected = on_lattice();
  apply_header_edit(expected, parse_head_fields("1,1,,,,,,NEW"));
  EXPECT_EQ(file("a.vrn"), marked_file(expected));
  EXPECT_EQ(file("b.vrn"), marked_file(on_lattice()));
}

// Guards: a file that is not exactly header plus cells (longer, or changed
// behind the engine's back) is written whole, never patched.
TEST_F(HeaderOnly, FilesOfAnotherLengthAreWrittenWhole) {
  vorn::test::ScopedCwd cwd(dir_.path());
  Raster a = on_lattice();
  Raster edited = a;
  apply_header_edit(edited, parse_head_fields("1,1"));
  vorn::test::write_file(dir_ / "long.vrn", whole_file(a) + "TRAILING");
  vorn::test::write_file(dir_ / "grown.vrn", whole_file(a));
  DiskWorkspace w;
  apply_header_edit(w.get_header_mutable("long"), parse_head_fields("1,1"));
  apply_header_edit(w.get_header_mutable("grown"), parse_head_fields("1,1"));
  vorn::test::write_file(dir_ / "grown.vrn", whole_file(a) + "MORE");
  w.flush();
  EXPECT_EQ(file("long.vrn"), whole_file(edited));
  EXPECT_EQ(file("grown.vrn"), whole_file(edited));
}

// Guards: trimming writes a pending header before it drops the raster, so
// reading it again gives the edited header over the file's cells.
TEST_F(HeaderOnly, TrimWritesThePendingHeader) {
  vorn::test::ScopedCwd cwd(dir_.path());
  write_vorn(dir_ / "a.vrn", on_lattice());
  DiskWorkspace w;
  apply_header_edit(w.get_header_mutable("a"), parse_head_fields("1,1,,,,,,,,5"));
  mark_cells(dir_ / "a.vrn");  // only a rewrite of the cells would undo this
  w.trim(0);
  EXPECT_EQ(w.resident_bytes(), 0u);
  Raster expected = on_lattice();
  apply_header_edit(expected, parse_head_fields("1,1,,,,,,,,5"));
  EXPECT_EQ(file("a.vrn"), marked_file(expected));
  EXPECT_EQ(w.get("a").map_code, 5);
  EXPECT_EQ(test::cells_of(w.get("a")), (std::vector<std::string>{"99", "99"}));
  w.flush();
  EXPECT_EQ(file("a.vrn"), marked_file(expected));
}

}  // namespace
}  // namespace vorn::host
