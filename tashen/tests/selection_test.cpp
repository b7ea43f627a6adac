// The two-place probe of the sheet files and the import blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/host_driver.hpp"
#include "tashen/scales.hpp"
#include "tashen/sheet_coords.hpp"
#include "tashen/sheet_selection.hpp"
#include "testsupport/support.hpp"

namespace vorn::tashen {
namespace {

using test::TempDir;

// What a probed sheet path can hold. Only file and upper_case_file count as a sheet that is there;
// a directory or a dangling link has the right name but is passed over.
enum class Entry { none, file, upper_case_file, directory, dangling_link };

// Builds one entry for sheet 0101 at 1:24,000 under root. With none, not even root is created. The
// upper-case variant differs from the probed path in both directory names and the file name, so a
// lookup has to ignore case at each level to find it.
void make_entry(const std::string& root, Entry entry) {
  std::string dir = root + "/q024K/q0101";
  switch (entry) {
    case Entry::none:
      break;
    case Entry::file:
      test::write_file(dir + "/drgncim3.tif", "");
      break;
    case Entry::upper_case_file:
      test::write_file(root + "/Q024K/Q0101/DRGNCIM3.TIF", "");
      break;
    case Entry::directory:
      test::make_dirs(dir + "/drgncim3.tif");
      break;
    case Entry::dangling_link:
      test::make_dirs(dir);
      // The target gone.tif is never created, so the name is listed in the directory but following
      // it fails.
      std::filesystem::create_symlink(dir + "/gone.tif", dir + "/drgncim3.tif");
      break;
  }
}

// Fixture with two sheet roots, "first" and "cd", in a temporary directory that is also the
// current directory, which is why the tests can open vorn.vrc by its bare name.
class Selection : public ::testing::Test {
 protected:
  Selection() : cwd_(dir_.path()) {
    apply_scale(state, kScale24);
    state.drgfirst_dir = dir_ / "first";
    state.drgsrc_dir = dir_ / "cd";
    // A small area in the middle of sheet 0101 only.
    get_sheet_coords(state, "0101");
    // The box centre, cut to whole metres. With west 190744.9 and east 200597.9 x is 195671, so
    // the area runs from 195571 to 195771, kilometres from any neighbouring sheet.
    int32_t x = static_cast<int32_t>((state.sheet_box.west + state.sheet_box.east) / 2);
    int32_t y = static_cast<int32_t>((state.sheet_box.south + state.sheet_box.north) / 2);
    state.aoi_extent = {x - 100, y - 100, x + 100, y + 100};
  }

  // The TIFF File line of the single import block.
  std::string tiff_line() {
    // Writes a real script from the sheets now selected and reads it back. Script lines end in CR
    // LF, so the result is cut at the CR; without an import block it is "".
    open_script(state, "vorn.vrc");
    write_drg_imports(state);
    close_script_plain(state);
    std::string script = test::read_file(dir_ / "vorn.vrc");
    size_t at = script.find("TIFF File: ");
    return at == std::string::npos ? "" : script.substr(at, script.find('\r', at) - at);
  }

  // The order of these members matters: cwd_ needs dir_ to exist and is destroyed before it,
  // console refers to out and in, and state refers to console.
  TempDir dir_;
  test::ScopedCwd cwd_;
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in, false};
  TashenState state{console};
};

struct ProbeCase {
  const char* what;
  Entry first, second;
  bool kept;
  const char* root;  // "first" or "cd" for the TIFF File line
};

TEST_F(Selection, TwoPlaceProbe) {
  const ProbeCase cases[] = {
      {"first only", Entry::file, Entry::none, true, "first"},
      {"second only", Entry::none, Entry::file, true, "cd"},
      {"both", Entry::file, Entry::file, true, "first"},
      {"upper case on disk", Entry::upper_case_file, Entry::none, true, "first"},
      {"directory in the first place", Entry::directory, Entry::file, true, "cd"},
      {"dangling link in the first place", Entry::dangling_link, Entry::upper_case_file, true,
       "cd"},
      {"neither", Entry::none, Entry::none, false, ""},
      {"directories in both", Entry::directory, Entry::directory, false, ""},
      {"dangling links in both", Entry::dangling_link, Entry::dangling_link, false, ""},
  };
  // The cases share one state, so both trees, the captured output and the sheet count are cleared
  // first; otherwise a file left by one case could satisfy the next.
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_ / "first");
    std::filesystem::remove_all(dir_ / "cd");
    make_entry(dir_ / "first", c.first);
    make_entry(dir_ / "cd", c.second);
    out.str("");
    state.sheet_count = 0;
    select_drg_sheets(state);
    // Only the second place is named when a sheet is missing, although both were probed.
    std::string src_path = dir_ / "cd" + "\\q024K\\q0101\\drgncim3.tif";
    if (c.kept) {
      EXPECT_EQ(state.sheet_count, 1);
      EXPECT_EQ(state.sheet_list[0], "0101");
      EXPECT_EQ(out.str(), "0101\n");
      // The script names the sheet without its .tif extension, unlike the not-found message.
      EXPECT_EQ(tiff_line(), "TIFF File: " + (dir_ / c.root) + "\\q024K\\q0101\\drgncim3");
    } else {
      EXPECT_EQ(state.sheet_count, 0);
      EXPECT_EQ(out.str(), "0101\nFile Not Found: " + src_path + "\n");
    }
  }
}

// Drive Q maps to a directory that is never created, and the first root is empty. Neither raises
// an error: the sheet is reported missing, under its drive-letter path and not the mapped
// directory.
TEST_F(Selection, UnmappedDriveAndEmptyRootCountAsMissing) {
  test::ScopedEnv drive("VORN_DRIVE_Q", dir_ / "no-such-drive");
  state.drgfirst_dir = std::string_view("");
  state.drgsrc_dir = std::string_view("Q:");
  select_drg_sheets(state);
  EXPECT_EQ(state.sheet_count, 0);
  EXPECT_EQ(out.str(), "0101\nFile Not Found: Q:\\q024K\\q0101\\drgncim3.tif\n");
}

TEST_F(Selection, LongRootIsUsedWhole) {
  // Root and scheme together exceed 60 characters; the path must not be cut.
  std::string root = dir_ / "long-directory-name/of-sheets";
  // These two asserts check the case itself, since the length of the temporary directory's name
  // depends on the machine: the root alone must fit and the full path must not.
  ASSERT_LE(root.size(), 61u);
  ASSERT_GT(sheet_file_path(state, root, "0101").size(), 61u);
  make_entry(root, Entry::file);
  state.drgfirst_dir = std::string_view("");
  state.drgsrc_dir = root;
  select_drg_sheets(state);
  EXPECT_EQ(state.sheet_count, 1);
  EXPECT_EQ(out.str(), "0101\n");
  EXPECT_EQ(tiff_line(), "TIFF File: " + root + "\\q024K\\q0101\\drgncim3");
}

TEST_F(Selection, SheetPathsAtEachScale) {
  const struct {
    ScaleRow scale;
    const char* number;
    const char* path;
  } cases[] = {
      {kScale24, "0105", "E:\\q024K\\q0105\\drgncim3.tif"},
      {kScale100, "0302", "E:\\q100K\\q0302\\drgncim2.tif"},
      {kScale250, "0310", "E:\\q250K\\q0310\\drgncim1.tif"},
  };
  for (const auto& c : cases) {
    apply_scale(state, c.scale);
    EXPECT_EQ(sheet_file_path(state, "E:", c.number), c.path);
    // The base is the same path less its extension; the import block uses it.
    EXPECT_EQ(sheet_file_base(state, "E:", c.number) + ".tif", c.path);
  }
  apply_scale(state, kScale24);
  // A backslash is put after the root whatever it ends in, so an empty root gives a leading
  // backslash and a root with a trailing one gives two.
  EXPECT_EQ(sheet_file_path(state, "", "0105"), "\\q024K\\q0105\\drgncim3.tif");
  EXPECT_EQ(sheet_file_path(state, "e:\\Drg\\", "0105"), "e:\\Drg\\\\q024K\\q0105\\drgncim3.tif");
}

// Temporary rasters are numbered by position in the list from 1, not by sheet number:
// sheet_list[1] becomes t$2.vrn. The list is filled by hand, so no sheet file has to exist.
TEST_F(Selection, ImportBlockOfSheetINamesTIAndDeletesIt) {
  state.drgsrc_dir = std::string_view("E:");
  state.drgfirst_dir = std::string_view("");
  state.sheet_count = 2;
  state.sheet_list[0] = "4863";
  state.sheet_list[1] = "0105";
  test::write_file(dir_ / "t$2.vrn", "stale");
  open_script(state, "vorn.vrc");
  write_drg_imports(state);
  close_script_plain(state);
  EXPECT_FALSE(test::file_exists(dir_ / "t$2.vrn"));
  EXPECT_EQ(test::read_file(dir_ / "vorn.vrc"),
            test::crlf({"Command: imp", "VORN7 file type: 1", "Import file type: 12",
                        "TIFF File: E:\\q024K\\q4863\\drgncim3", "New VORN file: t$1.vrn",
                        "Description: DRG quad q4863", "Command: imp", "VORN7 file type: 1",
                        "Import file type: 12", "TIFF File: E:\\q024K\\q0105\\drgncim3",
                        "New VORN file: t$2.vrn", "Description: DRG quad q0105"}));
}

}  // namespace
}  // namespace vorn::tashen
