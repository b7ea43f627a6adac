// The tool frame's probes, deletion, temporary names and clean-up, on a real
// temporary directory.
#include "common/frame.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/previous_result.hpp"
#include "kelpan/kelpan_profile.hpp"
#include "morvik/morvik_profile.hpp"
#include "platform/errors.hpp"
#include "tashen/tashen_profile.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::list_dir;
using test::read_file;
using test::ScopedCwd;
using test::TempDir;
using test::write_file;

// A run state with a captured console in a fresh current directory.
class Frame : public ::testing::Test {
 protected:
  // The names on disk have mixed case while the tests ask for them in other spellings, so that
  // only a lookup without regard to case finds them.
  Frame() : cwd_(tmp_.path()) {
    write_file(tmp_ / "Park.Dgt", "boundary");
    write_file(tmp_ / "readonly.dgt", "cd");
    // The file is written before its write permission goes; the other way round, the write itself
    // would be refused.
    chmod((tmp_ / "readonly.dgt").c_str(), 0444);
    write_file(tmp_ / "Out.vrn", "previous result");
    // Brings the directory Data into being, which the tests pass where a file is expected.
    write_file(tmp_ / "Data/inner.txt", "");
  }
  // Held in an optional because the profile is known only inside the test. A second call ends the
  // earlier state, so a reference from before it must not be used any more.
  RunState& state(const ToolProfile& tool) {
    state_.emplace(tool, console_);
    return *state_;
  }
  std::string output() const { return out_.str(); }

  // cwd_ needs the path of tmp_, and console_ the two streams, so they have to come later. On
  // destruction cwd_ ends before the directory is given up.
  TempDir tmp_;
  ScopedCwd cwd_;
  std::ostringstream out_;
  std::istringstream in_;
  Console console_{out_, in_, false};
  std::optional<RunState> state_;
};

// A backslash separates directories. The last name treats a file as a directory; like the other
// unusable names it answers false, without an error or a message.
TEST_F(Frame, FileExists) {
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"", false},
      {"PARK.DGT", true},  // any case
      {"park.dgt", true},
      {"readonly.dgt", true},  // opened for reading only
      {"DATA", false},         // a directory is no file
      {"missing.dgt", false},
      {"NoDir\\park.dgt", false},
      {"DATA\\INNER.TXT\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(file_exists(c.name), c.exists) << c.name;
  EXPECT_EQ(output(), "");
}

// An empty name is false but not reported. The output adds up over the calls, so checking it after
// each shows which one wrote.
TEST_F(Frame, FileFoundReportsOnlyAMissingFile) {
  RunState& s = state(kelpan::profile);
  EXPECT_FALSE(file_found(s, ""));
  EXPECT_EQ(output(), "");
  EXPECT_TRUE(file_found(s, "park.DGT"));
  EXPECT_EQ(output(), "");
  EXPECT_FALSE(file_found(s, "PARK2.DGT"));
  EXPECT_EQ(output(), "\nFile not found PARK2.DGT\n");
}

// Needs an empty directory of its own, because Park.Dgt in the fixture's would match.
TEST_F(Frame, FileFoundMessageForParkDgt) {
  TempDir empty;
  ScopedCwd in_empty(empty.path());
  EXPECT_FALSE(file_found(state(morvik::profile), "PARK.DGT"));
  EXPECT_EQ(output(), "\nFile not found PARK.DGT\n");
}

// The output probe must not destroy the previous result: an existing file is
// opened for writing and left as it was; only a missing file is created.
TEST_F(Frame, FileWritable) {
  EXPECT_FALSE(file_writable(""));
  EXPECT_TRUE(file_writable("OUT.VRN"));
  EXPECT_EQ(read_file(tmp_ / "Out.vrn"), "previous result");
  // A missing file is really created, empty and spelled as asked, and it stays there after the
  // probe.
  EXPECT_TRUE(file_writable("NEW.VRN"));
  EXPECT_EQ(read_file(tmp_ / "NEW.VRN"), "");
  EXPECT_FALSE(file_writable("DATA"));
  // Comparing the listings shows that a failed probe leaves neither a file nor a newly made
  // directory behind.
  const auto before = list_dir(tmp_.path());
  EXPECT_FALSE(file_writable("NoDir\\OUT.VRN"));
  EXPECT_FALSE(file_writable("DATA\\INNER.TXT\\OUT.VRN"));
  EXPECT_EQ(list_dir(tmp_.path()), before);
  EXPECT_EQ(list_dir(tmp_ / "Data"), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(output(), "");
}

// That the file exists is not enough: opening it for writing has to succeed, and the refused
// attempt must leave its content alone.
TEST_F(Frame, FileWritableOnAReadOnlyFileIsFalse) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  EXPECT_FALSE(file_writable("READONLY.DGT"));
  EXPECT_EQ(read_file(tmp_ / "readonly.dgt"), "cd");
}

// Nothing to delete is no error, even where the directory is missing, so a caller need not probe
// first.
TEST_F(Frame, DeleteFile) {
  delete_file("missing.vrn");
  delete_file("");
  delete_file("NoDir\\x.vrn");
  delete_file("DATA");  // a directory is not a file: left alone
  EXPECT_EQ(output(), "");
  delete_file("OUT.VRN");
  EXPECT_FALSE(test::file_exists(tmp_ / "Out.vrn"));
  EXPECT_TRUE(test::file_exists(tmp_ / "Data"));
}

TEST_F(Frame, DeleteFileThatCannotBeDeletedIsARuntimeError) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  write_file(tmp_ / "cd/t$1.vrn", "x");
  // Deleting a file needs write permission on its directory, not on the file, so it is the
  // directory that is locked.
  chmod((tmp_ / "cd").c_str(), 0555);
  try {
    delete_file("CD\\T$1.VRN");
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kAccessDenied);
  }
  // Gives the permission back so that the temporary directory can be emptied and removed.
  chmod((tmp_ / "cd").c_str(), 0755);
}

// The number goes in as it is, with no padding and no check of its range, so 0 and -3 make names
// too.
TEST(TempRasterName, IsTheSheetNumberInTheFixedPattern) {
  const struct {
    int16_t n;
    const char* name;
  } cases[] = {{1, "t$1.vrn"}, {10, "t$10.vrn"}, {12, "t$12.vrn"},
               {0, "t$0.vrn"}, {-3, "t$-3.vrn"}, {32767, "t$32767.vrn"}};
  for (const auto& c : cases) EXPECT_EQ(temp_raster_name(c.n), c.name);
}

// Neither function returns: fatal_message throws the same FatalStop as fatal_stop, after writing
// its report.
TEST_F(Frame, FatalMessageWritesEmptyLineThenMessage) {
  RunState& s = state(kelpan::profile);
  EXPECT_THROW(fatal_message(s, "Not a valid <in file> : PARK"), FatalStop);
  EXPECT_EQ(output(), "\nNot a valid <in file> : PARK\n");
  EXPECT_THROW(fatal_stop(), FatalStop);
}

// --- Clean-up --------------------------------------------------------------

std::vector<std::string> kelpan_fixed() {
  // The names without a sheet number, written out by hand and not taken from the code under test,
  // so that a changed list there fails the test.
  return {"basefile.vrn", "tmp$rast.vrn", "tmp$resc.vrn", "tmp$clip.vrn",
          "tmp$wind.vrn", "tmp$buff.vrn", "tmp$zone.vrn", "tmp$str.vrn",
          "tmp$res.vrn",  "tmp$dgt.dgt",  "tmp$qq.lst"};
}
std::vector<std::string> morvik_fixed() {
  return {"tmp$rast.vrn", "tmp$clip.vrn", "tmp$wind.vrn", "tmp$$win.vrn", "tmp$fill.vrn",
          "tmp$buff.vrn", "tmp$zone.vrn", "tmp$dgt.dgt",  "tmp$dgt.pnt",  "basefile.vrn"};
}
// Tashen's names are Morvik's without tmp$zone.vrn, a file that therefore has to survive a Tashen
// clean-up.
std::vector<std::string> tashen_fixed() {
  auto names = morvik_fixed();
  std::erase(names, "tmp$zone.vrn");
  return names;
}
std::vector<std::string> kelpan_sheet(int i) { return {"t$" + std::to_string(i) + ".vrn"}; }
// Morvik and Tashen have eight files for each sheet where Kelpan has one. tmp$dgt1 and its like
// have no extension.
std::vector<std::string> drg_sheet(int i) {
  std::string n = std::to_string(i);
  return {"t$" + n + ".vrn",   "tmp$dgt" + n,       "dgt$" + n + ".dgt", "dgt$$" + n + ".dgt",
          "pnt$" + n + ".dgt", "pnt$" + n + ".pnt", "cnt$" + n + ".cnt", "t$" + n + ".clr"};
}

// A tool's run state for the clean-up, on a console that keeps what it
// writes.
struct CleanUpRun {
  // Sets the three fields the expected deletions depend on: the output's name, its type and the
  // number of sheets.
  CleanUpRun(const ToolProfile& tool, char output_type, int16_t sheets,
             const char* output = "OUT.VRN")
      : state(tool, console) {
    state.output_name = output;
    state.output_type = output_type;
    state.sheet_count = sheets;
  }
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  RunState state;
};

class CleanUp : public ::testing::Test {
 protected:
  CleanUp() : cwd_(tmp_.path()) {
    // Every name any tool may remove, for sheets 1 to 3, plus files no tool owns.
    std::set<std::string> all;
    // Tashen's fixed names need no adding, being a part of Morvik's.
    for (const auto& list : {kelpan_fixed(), morvik_fixed()}) all.insert(list.begin(), list.end());
    for (int i = 1; i <= 3; ++i)
      for (const auto& n : drg_sheet(i)) all.insert(n);
    // Apart from OUT.VRN these stand in none of the lists, so one that goes missing shows a
    // clean-up that deletes too much.
    all.insert({"OUT.VRN", "park.dgt", "vorn.vrc", "vorndoq1.vrc", "t$4.tif"});
    for (const auto& n : all) write_file(tmp_ / n, "x");
    universe_ = all;
  }
  std::set<std::string> remaining() const {
    auto names = list_dir(tmp_.path());
    return {names.begin(), names.end()};
  }
  TempDir tmp_;
  ScopedCwd cwd_;
  std::set<std::string> universe_;
};

// Sheets 1 to sheet_count go: with 2, the files of sheet 3 have to stay, and 0 or -1 removes none.
// Kelpan and Morvik keep OUT.VRN for type E and lose it on an export, while Tashen loses it
// whatever the type.
TEST_F(CleanUp, TablesOfTheThreeTools) {
  using Names = std::vector<std::string>;
  const auto join = [](std::initializer_list<Names> lists) {
    Names all;
    for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
    return all;
  };
  const struct {
    const char* what;
    const ToolProfile& tool;
    char output_type;
    int16_t sheet_count;
    Names removed;
  } cases[] = {
      {"KELPAN, VORN raster kept", kelpan::profile, 'E', 2,
       join({kelpan_sheet(1), kelpan_sheet(2), kelpan_fixed()})},
      {"KELPAN, Erdas export", kelpan::profile, 'G', 2,
       join({kelpan_sheet(1), kelpan_sheet(2), kelpan_fixed(), {"OUT.VRN"}})},
      {"KELPAN, TIFF export, no sheets", kelpan::profile, 'T', 0,
       join({kelpan_fixed(), {"OUT.VRN"}})},
      {"MORVIK, VORN raster kept", morvik::profile, 'E', 3,
       join({drg_sheet(1), drg_sheet(2), drg_sheet(3), morvik_fixed()})},
      {"MORVIK, TIFF export", morvik::profile, 'T', 1,
       join({drg_sheet(1), morvik_fixed(), {"OUT.VRN"}})},
      {"MORVIK, no sheets", morvik::profile, 'E', 0, morvik_fixed()},
      {"TASHEN, output always removed", tashen::profile, 'T', 2,
       join({drg_sheet(1), drg_sheet(2), tashen_fixed(), {"OUT.VRN"}})},
      {"TASHEN, even with type E", tashen::profile, 'E', 0, join({tashen_fixed(), {"OUT.VRN"}})},
      {"negative sheet count", morvik::profile, 'E', -1, morvik_fixed()},
  };
  for (const auto& c : cases) {
    // Puts back what the case before removed, so that each case starts from the full set.
    for (const auto& n : universe_) write_file(tmp_ / n, "x");
    CleanUpRun run(c.tool, c.output_type, c.sheet_count);
    RunState& s = run.state;
    remove_temporary_files(s);
    drop_previous_result(s);  // as a completed run does
    // The whole directory is compared, not just the removed names, so a file deleted wrongly shows
    // as well as one left over.
    std::set<std::string> expected = universe_;
    for (const auto& n : c.removed) expected.erase(n);
    EXPECT_EQ(remaining(), expected) << c.what;
    EXPECT_EQ(run.out.str(), "") << c.what;
  }
}

// Works in a directory of its own, since the fixture's already holds the lower-case spellings.
// Type G makes out.vrn go as well, so nothing may be left.
TEST_F(CleanUp, NamesMatchWithoutRegardToCase) {
  TempDir other;
  ScopedCwd in_other(other.path());
  for (const char* n : {"T$1.VRN", "TMP$WIND.VRN", "Basefile.Vrn", "out.vrn", "TMP$DGT1"})
    write_file(other / n, "x");
  CleanUpRun run(morvik::profile, 'G', 1);
  RunState& s = run.state;
  remove_temporary_files(s);
  drop_previous_result(s);
  EXPECT_TRUE(list_dir(other.path()).empty());
}

// The clean-up after the host run: the result the host made under the name
// freed at the start goes with the temporaries, and the previous result
// stays aside until the run's end decides (kept for a failed run).
TEST_F(CleanUp, TheRunsOwnResultGoesWithTheTemporariesAfterTheHostRun) {
  for (const bool completed : {true, false}) {
    for (const auto& n : universe_) write_file(tmp_ / n, "x");
    // Gets a content of its own, so that a restored result can be told from the one written as
    // "made by the host".
    write_file(tmp_ / "OUT.VRN", "previous result");
    CleanUpRun run(tashen::profile, 'T', 2);
    RunState& s = run.state;
    remove_temporary_files(s);  // before the host run: the name is freed
    for (const auto& n : {"OUT.VRN", "t$1.vrn", "t$2.vrn", "basefile.vrn"})
      write_file(tmp_ / n, "made by the host");
    // This second call has to delete the new OUT.VRN and not set it aside over the earlier one;
    // otherwise the restore below would bring back the host's file.
    remove_temporary_files(s);  // after it
    std::set<std::string> expected = universe_;
    for (const auto& list : {drg_sheet(1), drg_sheet(2), tashen_fixed(), {"OUT.VRN"}})
      for (const auto& n : list) expected.erase(n);
    if (completed) {
      drop_previous_result(s);
    } else {
      restore_previous_result(s);
      // The drg_sheet and fixed names are gone after a failed run too; the restored OUT.VRN is the
      // one difference between the two ends.
      expected.insert("OUT.VRN");
      EXPECT_EQ(read_file(tmp_ / "OUT.VRN"), "previous result");
    }
    EXPECT_EQ(remaining(), expected) << (completed ? "completed" : "failed");
    EXPECT_EQ(run.out.str(), "");
  }
}

// A result named like one of the temporaries (BASEFILE) is one file under
// both names: deleted once, never by two deleters at once, one of which
// would then find it gone and fail the run.
TEST_F(CleanUp, AResultNamedLikeATemporaryIsDeletedOnce) {
  // Two deleters racing for one file would collide just now and then, so a single round could pass
  // by luck.
  for (int round = 0; round < 40; ++round) {
    write_file(tmp_ / "basefile.vrn", "previous result");
    // BASEFILE.VRN and basefile.vrn differ in case alone, so a plain comparison of the names would
    // take them for two files.
    CleanUpRun run(tashen::profile, 'T', 0, "BASEFILE.VRN");
    RunState& s = run.state;
    remove_temporary_files(s);  // before the host run
    write_file(tmp_ / "basefile.vrn", std::string(1 << 16, 'h'));
    ASSERT_NO_THROW(remove_temporary_files(s)) << "round " << round;  // after it
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "basefile.vrn"));
    drop_previous_result(s);
    EXPECT_EQ(run.out.str(), "");
  }
}

// The deletes run side by side: every one is tried, and the failure
// reported is the first in the list's order, not the first in time.
TEST(DeleteFiles, EveryDeleteIsTriedAndTheFirstFailureInOrderIsThrown) {
  std::vector<std::string> names;
  names.reserve(40);
  for (int i = 0; i < 40; ++i) names.push_back("f" + std::to_string(i));
  std::mutex m;
  std::set<std::string> tried;
  // Called from several threads at once, so the set needs the lock. It is released before the
  // sleep, or f3 would hold up the other deletes.
  const auto remove = [&](std::string_view name) {
    {
      std::lock_guard<std::mutex> hold(m);
      tried.emplace(name);
    }
    // f3 fails 20 ms late, so f4 will usually have failed before it. Its error code differs from
    // theirs, which shows if the first failure in time were thrown instead.
    if (name == "f3") {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      throw RuntimeError(kAccessDenied, "cannot delete f3");
    }
    if (name == "f4" || name == "f39")
      throw RuntimeError(kDiskWriteError, "cannot delete " + std::string(name));
  };
  try {
    delete_files(names, remove);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kAccessDenied);
    EXPECT_EQ(e.reason(), "cannot delete f3");
  }
  // All 40 names have to be there: the failure of f3 must not keep the later ones from being
  // tried.
  EXPECT_EQ(tried, std::set<std::string>(names.begin(), names.end()));
  tried.clear();
  // With no names the function has to return without calling remove at all.
  EXPECT_NO_THROW(delete_files({}, remove));
  EXPECT_TRUE(tried.empty());
}

// None of the temporaries exists here, nor does an output to set aside, and the clean-up has to
// pass over them without an error or a message.
TEST_F(CleanUp, AnEmptyDirectoryIsQuiet) {
  TempDir empty;
  ScopedCwd in_empty(empty.path());
  CleanUpRun run(kelpan::profile, 'T', 5);
  RunState& s = run.state;
  EXPECT_NO_THROW(remove_temporary_files(s));
  EXPECT_EQ(run.out.str(), "");
}

}  // namespace
}  // namespace vorn
