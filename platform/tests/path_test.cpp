// DOS paths resolved on a real directory tree: case-insensitive components,
// both separators, drive letters, names that do not exist yet.
#include "platform/path.hpp"

#include <gtest/gtest.h>

#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Needs a case-sensitive file system: on any other, abc, ABC and Abc would be one file, and twin
// and TWIN one directory.
class HostPath : public ::testing::Test {
 protected:
  HostPath() : cwd_(tmp_.path()) {
    write_file(tmp_ / "Data/o44093b2.tif", "x");
    write_file(tmp_ / "Data/Sub/Deep.TXT", "x");
    write_file(tmp_ / "park.dgt", "x");
    // Three spellings of one name: exact match first, else the first in byte order.
    write_file(tmp_ / "abc", "lower");
    write_file(tmp_ / "ABC", "upper");
    write_file(tmp_ / "Abc", "mixed");
    write_file(tmp_ / "twin/x", "");
    write_file(tmp_ / "TWIN/y", "");
  }
  TempDir tmp_;
  ScopedCwd cwd_;
};

TEST_F(HostPath, ResolvesEachComponentWithoutRegardToCase) {
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"PARK.DGT", "park.dgt"},
      {"park.dgt", "park.dgt"},
      {"DATA\\O44093B2.TIF", "Data/o44093b2.tif"},
      {"data/o44093b2.TIF", "Data/o44093b2.tif"},
      {"data\\sub/deep.txt", "Data/Sub/Deep.TXT"},
      {"DATA\\\\SUB\\DEEP.TXT", "Data/Sub/Deep.TXT"},  // doubled separator
      {"DATA\\", "Data"},
      {".\\PARK.DGT", "./park.dgt"},
      {"DATA\\..\\PARK.DGT", "Data/../park.dgt"},
      {"abc", "abc"},  // exact spelling wins
      {"ABC", "ABC"},
      {"Abc", "Abc"},
      {"aBC", "ABC"},         // no exact match: "ABC" < "Abc" < "abc"
      {"TwIn\\X", "TWIN/X"},  // first match "TWIN" has no x, so x stays as written
  };
  // For TwIn\X the scan takes "TWIN", as "T" sorts before "t", and does not go back to twin,
  // although a file x lies there. Dot components are copied without a lookup, so DATA\..\PARK.DGT
  // keeps its ".." and the last name is looked up in "Data/..".
  for (const auto& c : cases) EXPECT_EQ(host_path(c.dos), c.host) << c.dos;
}

TEST_F(HostPath, MissingComponentsStayAsWritten) {
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"NEW.VRN", "NEW.VRN"},
      {"Data\\New.Vrn", "Data/New.Vrn"},
      {"DATA\\Missing\\PARK.DGT", "Data/Missing/PARK.DGT"},  // nothing resolved after a miss
      {"Nowhere/Sub/File.txt", "Nowhere/Sub/File.txt"},
  };
  // A miss is not an error: the path returned can still be used to create the file in the spelling
  // given. Components before the miss take the spelling on disk, so DATA becomes Data while
  // Missing is copied.
  for (const auto& c : cases) EXPECT_EQ(host_path(c.dos), c.host) << c.dos;
}

TEST_F(HostPath, AbsolutePathsResolveFromTheRoot) {
  // Upper-casing the whole path makes host_path find the directories above by scanning, so their
  // parents have to be readable; a failed opendir counts as a miss, and the rest would stay in
  // upper case.
  std::string dos = upper(tmp_.path());
  for (char& ch : dos)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(host_path(dos + "\\DATA\\SUB\\DEEP.TXT"), tmp_.path() + "/Data/Sub/Deep.TXT");
  // A lone separator leaves no components, so the base "/" is the whole result.
  EXPECT_EQ(host_path("\\"), "/");
}

TEST_F(HostPath, DriveLettersMapToTheirDirectory) {
  ScopedEnv drive("VORN_DRIVE_E", tmp_.path());
  const struct {
    const char* dos;
    std::string host;
  } cases[] = {
      {"E:\\DATA\\O44093B2.TIF", tmp_.path() + "/Data/o44093b2.tif"},
      {"e:\\data\\o44093b2.tif", tmp_.path() + "/Data/o44093b2.tif"},  // letter upper-cased
      {"E:/Data/Sub/DEEP.txt", tmp_.path() + "/Data/Sub/Deep.TXT"},
      {"E:PARK.DGT", tmp_.path() + "/park.dgt"},
      {"E:\\", tmp_.path()},
      {"E:\\NEW\\FILE.TIF", tmp_.path() + "/NEW/FILE.TIF"},
  };
  // "E:PARK.DGT" starts at the drive's directory too, since no current directory is kept per
  // drive; "E:\" has no components and returns the directory without a trailing slash.
  for (const auto& c : cases) EXPECT_EQ(host_path(c.dos), c.host) << c.dos;
}

TEST(DriveRoot, EnvironmentElseMnt) {
  ScopedEnv unset_q("VORN_DRIVE_Q", "", true);
  ScopedEnv empty_r("VORN_DRIVE_R", "");
  ScopedEnv set_s("VORN_DRIVE_S", "/srv/cd");
  EXPECT_EQ(drive_root('Q'), "/mnt/q");
  EXPECT_EQ(drive_root('q'), "/mnt/q");
  EXPECT_EQ(drive_root('R'), "/mnt/r");  // empty counts as unset
  EXPECT_EQ(drive_root('S'), "/srv/cd");
  EXPECT_EQ(drive_root('s'), "/srv/cd");
  // With no /mnt/q to open, both components are misses and stay as written.
  EXPECT_EQ(host_path("Q:\\DATA\\O44093B2.TIF"), "/mnt/q/DATA/O44093B2.TIF");
}

TEST(SplitDosPath, DirectoryPartKeepsItsSeparator) {
  const struct {
    const char* path;
    const char* dir;
    const char* name;
  } cases[] = {
      {"E:\\DATA\\O*.TIF", "E:\\DATA\\", "O*.TIF"},
      {"data/p*.tif", "data/", "p*.tif"},
      {"E:O*.TIF", "E:", "O*.TIF"},
      {"PARK.DGT", "", "PARK.DGT"},
      {"DATA\\", "DATA\\", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Both parts are cut from the input unchanged, so dir + name gives it back, whichever
    // separator it used.
    auto [dir, name] = split_dos_path(c.path);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(Names, UpperAndSameName) {
  EXPECT_EQ(upper("tmp$wind.Vrn"), "TMP$WIND.VRN");
  EXPECT_TRUE(same_name("tmp$wind.vrn", "TMP$WIND.VRN"));
  // Lengths are compared first, so a name does not match its own prefix.
  EXPECT_FALSE(same_name("tmp$wind.vrn", "tmp$wind.vr"));
  EXPECT_FALSE(same_name("a.vrn", "b.vrn"));
}

}  // namespace
}  // namespace vorn
