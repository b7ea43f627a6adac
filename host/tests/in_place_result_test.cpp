// FILL and clip on a source the script erases before reading it again work
// in the source's own cells; the files must be those of the same commands
// on a copy, and a source read again (or edited) before its erase keeps its
// cells.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/store/vorn_file.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using Lines = std::vector<std::string>;

// Flattens the blocks in argument order, so a case can list its script as a row of commands.
Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Cells with gaps of offsite cells up to 7 long along rows and columns.
Raster gappy(int32_t rows, int32_t columns) {
  Raster r = make_raster(rows, columns, 0.5, rows - 0.5, 1, 1);
  // Data values are (i + j) % 200, below 200, so none can be mistaken for the offsite 255. Row 0
  // starts 255, 255, 2, 3, 255: j = 1 gives 3, under 4 and so a gap, while j = 2 gives 6 and holds
  // data.
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      r.at(i, j) = (i * 7 + j * 3) % 11 < 4 ? 255 : static_cast<uint8_t>((i + j) % 200);
  return r;
}

// Value 1 in a disc, offsite (0) elsewhere, on the same lattice.
Raster disc(int32_t rows, int32_t columns) {
  Raster r = make_raster(rows, columns, 0.5, rows - 0.5, 1, 1);
  r.offsite = 0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      // The squared radius is a fifth of the cell count: 1100 by 1000 cells give 220000, a radius
      // of about 469, so the disc clears all four edges and a clip drops cells on each side.
      const double di = i - rows / 2.0, dj = j - columns / 2.0;
      r.at(i, j) = di * di + dj * dj < rows * columns / 5.0 ? 1 : 0;
    }
  return r;
}

// The gap of 5 and the blank description are repeated where the test builds its expected raster;
// change them together.
Lines fill(const char* from, const char* to) {
  return {"Command: FILL",
          "Old file: " + std::string(from),
          "New file: " + std::string(to),
          "Description:",
          "Fill option: 1",
          "Maximum gap to fill: 5"};
}

// Clip value 1 is what disc() puts inside the circle. The description is part of the file
// comparison, so the expected raster carries the same text.
Lines clip(const char* mask, const char* from, const char* to) {
  return {"Command: clip",
          "Clip file: " + std::string(mask),
          "Old file: " + std::string(from),
          "New file: " + std::string(to),
          "Description: clipped",
          "Clip value: 1"};
}

Lines erase(const char* name) { return {"Command: erase", "File: " + std::string(name)}; }

TEST(InPlaceResult, GivesTheFilesOfTheCommandOnACopy) {
  register_all_commands();
  struct Case {
    const char* what;
    int32_t rows, columns;
    Lines script;
    const char* result;
    bool source_kept;  // SRC.VRN is still there at the end
    bool clipped;      // the result is the clip of SRC by MASK, else SRC filled
  };
  // Each result is spelled as on disk: a name typed without an extension gets .vrn, while
  // tmp$clip.VRN keeps its capitals. The scripts read SRC, edit its header or never erase it,
  // since that decides whether its cells may be reused.
  const Case cases[] = {
      {"FILL, a head edit of the result, the source erased", 1100, 1000,
       join({fill("SRC", "tmp$fill"), {"Command: HEAD tmp$fill,1,1,,,,,,,,"}, erase("SRC")}),
       "tmp$fill.vrn", false, false},
      {"FILL of small cells on the heap", 40, 30, join({fill("SRC", "tmp$fill"), erase("SRC")}),
       "tmp$fill.vrn", false, false},
      {"FILL, the source read before its erase", 1100, 1000,
       join({fill("SRC", "tmp$fill"),
             {"Command: stretch", "File to contrast stretch: SRC", "New file: OTHER",
              "Description:", "New black level: 0", "New white level: 255"},
             erase("SRC")}),
       "tmp$fill.vrn", false, false},
      {"FILL, the source's header edited before its erase", 1100, 1000,
       join({fill("SRC", "tmp$fill"), {"Command: HEAD SRC 1,1,,,,,,,,6553"}, erase("SRC")}),
       "tmp$fill.vrn", false, false},
      {"FILL, the source kept", 1100, 1000, fill("SRC", "tmp$fill"), "tmp$fill.vrn", true, false},
      {"clip, the mask and the source erased: the sheet tools' order", 1100, 1000,
       join({clip("MASK", "SRC", "tmp$clip.VRN"), erase("MASK"), erase("SRC")}), "tmp$clip.VRN",
       false, true},
      {"clip, the source kept", 1100, 1000, clip("MASK", "SRC", "tmp$clip.VRN"), "tmp$clip.VRN",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vorn::test::TempDir dir;
    vorn::test::ScopedCwd cwd(dir.path());
    const Raster source = gappy(c.rows, c.columns);
    const Raster mask = disc(c.rows, c.columns);
    write_vorn("SRC.VRN", source);
    write_vorn("MASK.VRN", mask);
    const std::string source_bytes = vorn::test::read_file(dir / "SRC.VRN");
    // Computed from the untouched source without the interpreter. The Raster arguments select the
    // raster operation clip, not the script builder of that name above.
    Raster expected = c.clipped ? clip(source, mask, 1) : fill_gaps(source, 5);
    expected.description = c.clipped ? "clipped" : "";
    write_vorn("expected.vrn", expected);
    std::ostringstream out, err;
    ASSERT_EQ(run_script_text(vorn::test::crlf(join({c.script, {"Command: q"}})), dir.path() + "/",
                              out, err),
              0)
        << err.str();
    const std::string result = vorn::test::read_file(dir / c.result);
    // The head edit alters the result's header after the fill, so that case compares cells alone.
    // The others compare whole files, which also shows that a later edit of SRC's header does not
    // reach the result. The choice goes by the text of `what`, so rewording that case changes its
    // check.
    if (std::string(c.what).find("head edit of the result") == std::string::npos) {
      EXPECT_TRUE(result == vorn::test::read_file(dir / "expected.vrn"));
    } else {
      Raster back = read_vorn(c.result);
      EXPECT_TRUE(back.cells == expected.cells);
    }
    EXPECT_EQ(vorn::test::file_exists(dir / "SRC.VRN"), c.source_kept);
    if (c.source_kept) {
      EXPECT_TRUE(vorn::test::read_file(dir / "SRC.VRN") == source_bytes);
    }
    // Only the stretch case writes OTHER; its cells must come from SRC as it was before the fill.
    if (vorn::test::file_exists(dir / "OTHER.vrn")) {
      EXPECT_TRUE(read_vorn("OTHER.vrn").cells == stretch(source, 0, 255).cells);
    }
  }
}

}  // namespace
}  // namespace vorn::host
