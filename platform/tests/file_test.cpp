// Files through DOS names: create, open, rename, delete and list with names
// in any case, on a real directory tree.
#include "platform/file.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::list_dir;
using test::read_file;
using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

class Files : public ::testing::Test {
 protected:
  Files() : cwd_(tmp_.path()) {}
  TempDir tmp_;
  ScopedCwd cwd_;
};

TEST_F(Files, CreatedFileTakesTheNameAsWritten) {
  write_file(tmp_ / "Data/keep.txt", "");
  File f = File::open("DATA\\New.VRN", File::Mode::create);
  f.write_line("Command: q");
  f.close();
  // DATA finds the existing Data, while New.VRN matches nothing and is created as spelled.
  EXPECT_EQ(list_dir(tmp_ / "Data"), (std::vector<std::string>{"New.VRN", "keep.txt"}));
  // write_line ends a line with CR and LF, unlike Console.
  EXPECT_EQ(read_file(tmp_ / "Data/New.VRN"), "Command: q\r\n");
}

TEST_F(Files, OpenFindsAnExistingFileInAnyCase) {
  write_file(tmp_ / "Data/Header.Txt", "0123456789");
  File f = File::open("data\\HEADER.TXT", File::Mode::read);
  EXPECT_EQ(f.size(), 10);
  char buf[4];
  f.read_exact(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  f.seek(8);
  // From offset 8 only 2 of the 10 bytes remain; read_some reports the short count, where
  // read_exact would raise a read error.
  EXPECT_EQ(f.read_some(buf, 4), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_TRUE(f.at_end());
  EXPECT_EQ(read_whole_file("DATA/header.txt"), "0123456789");
}

TEST_F(Files, CreateOverExistingFileInOtherCaseTruncatesIt) {
  write_file(tmp_ / "vorn.vrc", "old contents");
  write_whole_file("VORN.VRC", "new");
  // On a case-sensitive file system, opening VORN.VRC directly would leave two files. The new text
  // is shorter than the old, so a missing truncation would show as a leftover tail.
  EXPECT_EQ(list_dir(tmp_.path()), std::vector<std::string>{"vorn.vrc"});
  EXPECT_EQ(read_file(tmp_ / "vorn.vrc"), "new");
}

TEST_F(Files, RenameAndDeleteThroughMixedCaseNames) {
  write_file(tmp_ / "tmp$wind.vrn", "window");
  write_file(tmp_ / "t$1.vrn", "stale");
  // The target exists in another case: it is replaced, not duplicated.
  rename_file("TMP$WIND.VRN", "T$1.VRN");
  EXPECT_EQ(list_dir(tmp_.path()), std::vector<std::string>{"t$1.vrn"});
  EXPECT_EQ(read_file(tmp_ / "t$1.vrn"), "window");
  // A new target takes the name as written.
  rename_file("t$1.VRN", "Result.Vrn");
  EXPECT_EQ(list_dir(tmp_.path()), std::vector<std::string>{"Result.Vrn"});
  remove_file("RESULT.VRN");
  EXPECT_TRUE(list_dir(tmp_.path()).empty());
}

TEST_F(Files, ProbesAndDirectories) {
  write_file(tmp_ / "Color/bw256.clr", "");
  EXPECT_TRUE(file_readable("COLOR\\BW256.CLR"));
  EXPECT_FALSE(file_readable("COLOR"));  // a directory is not a file
  EXPECT_FALSE(file_readable("COLOR\\DRG.CLR"));
  EXPECT_FALSE(file_readable(""));
  EXPECT_TRUE(is_directory("color"));
  EXPECT_FALSE(is_directory("color\\bw256.clr"));
  // host_path turns "" into ".", which is a directory, so the empty name needs an answer of its
  // own.
  EXPECT_FALSE(is_directory(""));
  // try_open answers with an empty optional, for a directory as for a missing file, where open
  // throws.
  EXPECT_FALSE(File::try_open("color", File::Mode::read).has_value());
  EXPECT_FALSE(File::try_open("missing.vrn", File::Mode::read).has_value());
  EXPECT_TRUE(File::try_open("Color\\BW256.clr", File::Mode::read_write).has_value());

  EXPECT_TRUE(make_directory("Maps"));
  EXPECT_FALSE(make_directory("MAPS"));  // already there, in another case
  // Only the last component is created; a missing parent is a failure.
  EXPECT_FALSE(make_directory("Nowhere\\Maps"));
  EXPECT_FALSE(make_directory(""));
  EXPECT_TRUE(is_directory("maps"));
}

TEST_F(Files, DriveLetterReachesItsDirectory) {
  ScopedEnv drive("VORN_DRIVE_D", tmp_.path());
  // The lower-case letter still reads VORN_DRIVE_D, because drive_root upper-cases it.
  write_whole_file("d:\\Out.txt", "abc");
  EXPECT_EQ(read_file(tmp_ / "Out.txt"), "abc");
  EXPECT_EQ(read_whole_file("D:\\OUT.TXT"), "abc");
}

TEST_F(Files, MovedFileKeepsItsHandle) {
  write_file(tmp_ / "a.txt", "a");
  File f = File::open("A.TXT", File::Mode::read);
  File g = std::move(f);
  EXPECT_FALSE(f.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  EXPECT_TRUE(g.is_open());
  // name() gives the name as passed to open, not the a.txt found on disk.
  EXPECT_EQ(g.name(), "A.TXT");
  g.close();
  EXPECT_FALSE(g.is_open());
  g.close();  // a second close is harmless
}

TEST_F(Files, ListMatchingIsSortedByUpperCasedName) {
  for (const char* name : {"p44093a1.tif", "O44093B2.TIF", "o44093b1.tif", "o45093a1.TIF",
                           "o44093b2.tfw", "readme.txt", "O4.TIF"})
    write_file(tmp_ / ("cd/Data/" + std::string(name)), "");
  write_file(tmp_ / "cd/Data/Oxx.tif/inner", "");  // a directory matches too: any attribute
  ScopedEnv drive("VORN_DRIVE_E", tmp_ / "cd");
  // Sorting by upper case puts O4.TIF first, since "." comes before "4", and o44093b1.tif before
  // O44093B2.TIF, which plain byte order would reverse. The spelling returned is the one on disk.
  EXPECT_EQ(list_matching("E:\\DATA\\O*.TIF"),
            (std::vector<std::string>{"O4.TIF", "o44093b1.tif", "O44093B2.TIF", "o45093a1.TIF",
                                      "Oxx.tif"}));
  EXPECT_EQ(list_matching("e:\\data\\p*.tif"), std::vector<std::string>{"p44093a1.tif"});
  // "?" stands for one character, here 1 or 2; .tfw precedes .TIF because F comes before I.
  EXPECT_EQ(list_matching("E:\\DATA\\O44093B?.T*"),
            (std::vector<std::string>{"o44093b1.tif", "o44093b2.tfw", "O44093B2.TIF"}));
  EXPECT_TRUE(list_matching("E:\\DATA\\Q*.TIF").empty());
  EXPECT_TRUE(list_matching("E:\\MISSING\\O*.TIF").empty());
  ScopedEnv no_drive("VORN_DRIVE_F", tmp_ / "no-such-drive");
  // The mapped directory does not exist, which gives an empty list, like a missing directory or a
  // pattern without matches, and no error.
  EXPECT_TRUE(list_matching("F:\\DATA\\O*.TIF").empty());
}

TEST_F(Files, ListMatchingWithoutDirectoryListsTheCurrentOne) {
  write_file(tmp_ / "b.vrc", "");
  write_file(tmp_ / "A.VRC", "");
  write_file(tmp_ / "c.txt", "");
  // Without a directory part the pattern applies to the current directory, just as host_path gives
  // "." for an empty path.
  EXPECT_EQ(list_matching("*.VRC"), (std::vector<std::string>{"A.VRC", "b.vrc"}));
}

}  // namespace
}  // namespace vorn
