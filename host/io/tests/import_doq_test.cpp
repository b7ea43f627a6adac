// DOQ image import: every pixel where the header puts it, both zones, both
// datums, and the bad images.
#include "host/io/import_doq.hpp"

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands/import_dispatch.hpp"
#include "host/tests/import_fakes.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using test::CommandRun;
using test::MemoryWorkspace;
using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// The header values one synthetic image is built from. A test changes the few it is about and
// leaves the rest at a one-metre image in NAD 83, zone 15, whose pixel (1,1) lies at the easting
// and northing given.
struct DoqFixture {
  int rows = 500;
  int columns = 520;  // at least 500 each way, or GDAL's reader does not take it
  // In the header, 1 stands for NAD 27, 2 for WGS 72, 3 for WGS 84 and 4 for NAD 83. The tests
  // below expect 2 and unknown codes to be refused.
  int datum_code = 4;
  int zone = 15;
  double easting = 482345.0;
  double northing = 4871656.0;
  double pixel = 1.0;
};

// Writes text right-justified into a fixed-width field. Columns count from 1 and both ends belong
// to the field, so "500" in 145 to 150 lands on offsets 147 to 149 and the three before it stay
// blank. The text must be no wider than the field, or it runs over the columns in front of it.
void put(std::string& record, int first, int last, const std::string& text) {
  const size_t width = static_cast<size_t>(last - first + 1);
  record.replace(static_cast<size_t>(first - 1) + width - text.size(), text.size(), text);
}

// Writes a number the way Fortran prints a double. The result is 21 characters for the coordinates
// used here, which fits their 24-column fields.
std::string d_form(double value) {
  // 0.482345000000000D+06: the mantissa below 1, the Fortran exponent.
  int exponent = 0;
  double mantissa = value;
  // Each division moves one digit behind the point: 4871656 takes seven and gives 0.4871656 with
  // exponent 7. A value already below 1 keeps exponent 0, and the loop does not scale negative
  // numbers.
  while (mantissa >= 1.0) {
    mantissa /= 10;
    ++exponent;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.15fD+%02d", mantissa, exponent);
  return text;
}

// A grey level that differs between neighbours, so a shifted or transposed image shows up. The
// remainder is at most 250, so 254 and 255 never arise by themselves and the white test can tell
// its own pixels apart. For example, row 3, column 5 gives 21 + 65 = 86.
uint8_t sample(int row, int column) { return static_cast<uint8_t>((row * 7 + column * 13) % 251); }

// Builds a whole image file in memory: four header records, each as long as one image row, then
// the samples row by row from the top. The default fixture gives 4 x 520 + 500 x 520 = 262080
// bytes. Fields that are not put stay blank, among them the ground units in columns 205 to 207 of
// the first record.
std::string doq_bytes(const DoqFixture& f) {
  std::string records(static_cast<size_t>(4 * f.columns), ' ');
  std::string r1 = records.substr(0, static_cast<size_t>(f.columns));
  std::string r3 = r1;
  std::string r4 = r1;
  put(r1, 145, 150, std::to_string(f.rows));
  put(r1, 151, 156, std::to_string(f.columns));
  // Band type 1, black and white, the one type the import takes.
  put(r1, 157, 159, "1");
  put(r1, 163, 165, "1");
  put(r1, 168, 169, std::to_string(f.datum_code));
  // Projection code 1 is UTM; the zone follows it directly.
  put(r1, 196, 198, "1");
  put(r1, 199, 204, std::to_string(f.zone));
  put(r3, 289, 312, d_form(f.easting));
  put(r3, 313, 336, d_form(f.northing));
  put(r4, 60, 71, std::to_string(f.pixel));
  put(r4, 72, 83, std::to_string(f.pixel));
  // The second record carries nothing the tests need but must be there, since the later fields are
  // found by counting whole records.
  std::string bytes = r1 + std::string(static_cast<size_t>(f.columns), ' ') + r3 + r4;
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.columns; ++c) bytes += static_cast<char>(sample(r, c));
  }
  return bytes;
}

// Checks georeferencing and samples together for both zones, with the wanted datum equal to the
// header's and different from it. When they differ, the corner coordinates move by a fixed shift
// while the samples and the zone stay the same.
TEST(ImportDoq, EveryPixelLiesWhereTheHeaderSays) {
  const struct {
    int zone;
    int datum_code;
    Datum wanted;
    // From NAD 27 to NAD 83 the data move -15 m in x and 212 m in y, so 482345 becomes 482330 and
    // 4871656 becomes 4871868. The way back has the opposite signs.
    double shift_x;  // metres the data move to reach the wanted datum
    double shift_y;
  } cases[] = {
      {15, 4, Datum::nad83, 0, 0}, {14, 4, Datum::nad83, 0, 0},     {15, 1, Datum::nad27, 0, 0},
      {14, 1, Datum::nad27, 0, 0}, {15, 1, Datum::nad83, -15, 212}, {14, 4, Datum::nad27, 15, -212},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE("zone " + std::to_string(c.zone) + ", datum code " + std::to_string(c.datum_code) +
                 ", wanted " + std::to_string(static_cast<int>(c.wanted)));
    DoqFixture f;
    f.zone = c.zone;
    f.datum_code = c.datum_code;
    vorn::test::write_file(dir / "O4909747.NEC", doq_bytes(f));
    // The name is given in lower case while the file on disk is in upper case, so this also needs
    // the lookup to ignore case.
    const Raster r = read_doq("o4909747.nec", c.wanted);
    ASSERT_EQ(r.rows, f.rows);
    ASSERT_EQ(r.columns, f.columns);
    EXPECT_EQ(r.zone, c.zone);
    EXPECT_EQ(r.datum, c.wanted);
    EXPECT_EQ(r.cell_width, 1.0);
    EXPECT_EQ(r.cell_height, 1.0);
    // Pixel (1,1)'s coordinates are its centre.
    EXPECT_DOUBLE_EQ(r.left_x, f.easting + c.shift_x);
    EXPECT_DOUBLE_EQ(r.top_y, f.northing + c.shift_y);
    // The edges are centres of the outermost pixels, so 520 columns of 1 m span 519 m, not 520.
    EXPECT_DOUBLE_EQ(r.right_x, f.easting + c.shift_x + (f.columns - 1));
    EXPECT_DOUBLE_EQ(r.bottom_y, f.northing + c.shift_y - (f.rows - 1));
    // Mismatches are counted and checked once, so a misplaced image gives one failure instead of
    // one per pixel.
    size_t wrong = 0;
    for (int row = 0; row < f.rows; ++row) {
      for (int column = 0; column < f.columns; ++column) {
        wrong += r.at(row, column) != sample(row, column);
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// In the raster 255 marks cells without data, so an image pixel of 255 must come in as 254 to
// remain data. The cases put white at the places where a scan in pieces could miss it.
TEST(ImportDoq, SaturatedWhiteStaysDataOneGreyLevelDown) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  // The image is scanned for white in pieces of 256 KiB: white in any one of
  // them, the last one short, must be found.
  struct Case {
    const char* what;
    int rows, columns;
    // Offsets count from the first sample, not from the start of the file. With 600 x 600 pixels
    // the image has 360000 bytes, so the second piece starts at 262144 (row 436, column 544) and
    // holds 97856.
    std::vector<size_t> white;  // image offsets
  };
  const Case cases[] = {
      {"a roof of 3 x 4 and the last pixel", 500, 520, {}},
      {"only the last pixel, the image read in two pieces", 600, 600, {600 * 600 - 1}},
      {"only the first pixel of the second piece", 600, 600, {size_t{256} << 10}},
      {"only the first pixel", 600, 600, {0}},
  };
  // Taken by value because an empty white list is filled in below.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    DoqFixture f;
    f.rows = c.rows;
    f.columns = c.columns;
    // An empty list stands for the roof: rows 10 to 12 by columns 20 to 23, plus the last pixel,
    // 13 in all.
    if (c.white.empty()) {
      for (int r = 10; r < 13; ++r)
        for (int col = 20; col < 24; ++col)
          c.white.push_back(static_cast<size_t>(r * f.columns + col));
      c.white.push_back(static_cast<size_t>(f.rows * f.columns - 1));
    }
    std::string bytes = doq_bytes(f);
    // The header's length depends on the columns of this case, so the image starts at 2080 for 520
    // columns and at 2400 for 600.
    const size_t image = 4 * static_cast<size_t>(f.columns);
    for (size_t at : c.white) bytes[image + at] = '\xff';
    vorn::test::write_file(dir / "white.nec", bytes);
    const Raster r = read_doq("white.nec", Datum::nad83);
    EXPECT_EQ(r.offsite, 255);
    size_t white = 0, near_white = 0, other_wrong = 0;
    for (int row = 0; row < f.rows; ++row) {
      for (int column = 0; column < f.columns; ++column) {
        const uint8_t v = r.at(row, column);
        white += v == 255;
        const size_t at =
            static_cast<size_t>(row) * static_cast<size_t>(f.columns) + static_cast<size_t>(column);
        // A listed pixel must be exactly 254. Every other one must keep its sample, which shows
        // that the change touches white alone.
        if (std::find(c.white.begin(), c.white.end(), at) != c.white.end()) {
          near_white += v == 254;
        } else {
          other_wrong += v != sample(row, column);
        }
      }
    }
    EXPECT_EQ(white, 0u);
    EXPECT_EQ(near_white, c.white.size());
    EXPECT_EQ(other_wrong, 0u);
    // The image file itself is left as it is.
    EXPECT_EQ(vorn::test::read_file(dir / "white.nec"), bytes);
  }
}

// Header variants that must read like the plain one, apart from the scale. WGS 84 is taken as NAD
// 83 with no shift, and blank ground units mean metres.
TEST(ImportDoq, WgsDatumFeetAndNulPaddedFieldsAreRead) {
  DoqFixture f;
  const std::string bytes = doq_bytes(f);
  const size_t record = static_cast<size_t>(f.columns);
  // Overwrites in place at an offset from 0, one less than the column: 167 is the datum code in
  // columns 168 and 169, and 204 the ground units in 205 to 207.
  auto with = [&](std::string b, size_t offset, const std::string& text) {
    b.replace(offset, text.size(), text);
    return b;
  };
  std::string nul_padded = bytes;
  // Stops at the end of the header, since a sample may itself be 32, the code of a space, and must
  // not change.
  std::replace(nul_padded.begin(), nul_padded.begin() + static_cast<std::ptrdiff_t>(4 * record),
               ' ', '\0');
  // The US survey foot in metres, about 0.3048006. In the feet case the coordinates and the pixel
  // size are all scaled by it, so easting 482345 becomes about 147019.05.
  constexpr double kFoot = 1200.0 / 3937.0;
  const struct {
    const char* what;
    std::string contents;
    Datum datum;
    double scale;  // of coordinates and pixel size
  } cases[] = {
      {"WGS 84 datum", with(bytes, 167, " 3"), Datum::nad83, 1},
      {"metres", with(bytes, 204, "  2"), Datum::nad83, 1},
      {"US survey feet", with(bytes, 204, "  1"), Datum::nad83, kFoot},
      {"NUL-padded header", nul_padded, Datum::nad83, 1},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vorn::test::write_file(dir / "img.nec", c.contents);
    const Raster r = read_doq("img.nec", Datum::nad83);
    EXPECT_EQ(r.datum, c.datum);
    EXPECT_DOUBLE_EQ(r.left_x, f.easting * c.scale);
    EXPECT_DOUBLE_EQ(r.top_y, f.northing * c.scale);
    EXPECT_DOUBLE_EQ(r.cell_width, f.pixel * c.scale);
    EXPECT_EQ(r.at(3, 5), sample(3, 5));
  }
}

// An independent check of the field positions: the file is made by this test's own writer, so a
// column wrong in both writer and reader would pass the other tests but not GDAL's.
TEST(ImportDoq, AgreesWithGdalsReaderOnFieldsAndSamples) {
  // GDAL's own DOQ reader takes pixel (1,1)'s coordinates for the pixel's outer
  // corner; the same numbers are our centre.
  TempDir dir;
  ScopedCwd cwd(dir.path());
  DoqFixture f;
  f.zone = 14;
  f.easting = 612345.0;
  f.northing = 4990123.0;
  f.pixel = 2.0;
  vorn::test::write_file(dir / "img.nec", doq_bytes(f));
  const Raster r = read_doq("img.nec", Datum::nad83);
  // The drivers must be registered before GDALOpen, or no format is recognised.
  GDALAllRegister();
  GDALDatasetH gdal = GDALOpen((dir / "img.nec").c_str(), GA_ReadOnly);
  ASSERT_NE(gdal, nullptr);
  EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(gdal)), "DOQ1");
  // GDAL's order is origin x, pixel width, rotation, origin y, rotation, pixel height. The height
  // is negative for a north-up image, hence the sign below.
  double gt[6];
  ASSERT_EQ(GDALGetGeoTransform(gdal, gt), CE_None);
  EXPECT_DOUBLE_EQ(r.left_x, gt[0]);
  EXPECT_DOUBLE_EQ(r.top_y, gt[3]);
  EXPECT_DOUBLE_EQ(r.cell_width, gt[1]);
  EXPECT_DOUBLE_EQ(r.cell_height, -gt[5]);
  std::vector<uint8_t> cells(r.cells.size());
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(gdal, 1), GF_Read, 0, 0, f.columns, f.rows, cells.data(),
                         f.columns, f.rows, GDT_Byte, 0, 0),
            CE_None);
  EXPECT_EQ(cells, r.cells);
  GDALClose(gdal);
}

// Runs the import through its prompts, with the answers listed in the order they are asked for.
// NAD 27 is chosen for a NAD 83 image, so the stored top must show the shift.
TEST(ImportDoq, DialogueAsksItsPromptsAndPutsTheRaster) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  vorn::test::write_file(dir / "O4909747.NEC", doq_bytes(DoqFixture{}));
  MemoryWorkspace ws;
  CommandRun run(ws, {{"VORN7 file type: ", "1"},
                      {"Import file type: ", "3"},
                      {"Enter CDROM drive letter, (CR if no CDROM): ", ""},
                      {"Doq File Name: ", "O4909747.NEC"},
                      {"New VORN file: ", "t$1.vrn"},
                      {"Datum (83 or 27): ", "27"}});
  imp_command(run.context);
  EXPECT_TRUE(run.dialogue.all_answered());
  // Raster names match whatever their case and with or without the extension.
  ASSERT_TRUE(ws.exists("T$1"));
  EXPECT_EQ(ws.get("t$1.vrn").datum, Datum::nad27);
  EXPECT_DOUBLE_EQ(ws.get("t$1.vrn").top_y, 4871656.0 - 212.0);
}

// The image is under cd/doq and the current directory has no doq of its own, so it is found only
// if the letter leads to the directory in VORN_DRIVE_Q. The typed path also needs its backslashes
// and upper case resolved.
TEST(ImportDoq, ADriveLetterNamesTheDiscTheImageIsOn) {
  TempDir dir;
  vorn::test::make_dirs(dir / "cd/doq");
  vorn::test::write_file(dir / "cd/doq/O4909747.NEC", doq_bytes(DoqFixture{}));
  vorn::test::ScopedEnv drive("VORN_DRIVE_Q", dir / "cd");
  ScopedCwd cwd(dir.path());
  MemoryWorkspace ws;
  CommandRun run(ws, {{"VORN7 file type: ", "1"},
                      {"Import file type: ", "3"},
                      {"Enter CDROM drive letter, (CR if no CDROM): ", "Q"},
                      {"Doq File Name: ", "\\DOQ\\O4909747.NEC"},
                      {"New VORN file: ", "t$1.vrn"},
                      {"Datum (83 or 27): ", "83"}});
  imp_command(run.context);
  EXPECT_TRUE(ws.exists("t$1"));
}

// Each case damages one thing in a good image and expects a CommandError that names it. The reason
// is matched as part of the message, so the rest of the wording is free to change.
TEST(ImportDoq, BadImagesAreRefusedAndLeaveNoRaster) {
  DoqFixture good;
  const std::string bytes = doq_bytes(good);
  const size_t record = static_cast<size_t>(good.columns);
  // Offsets count from 0 over the whole file, so 2 * record + 288 is column 289 of the third
  // record. Each text has the width of its field, so nothing behind it moves.
  auto with = [&](size_t offset, const std::string& text) {
    std::string b = bytes;
    b.replace(offset, text.size(), text);
    return b;
  };
  const struct {
    const char* what;
    std::string contents;
    const char* reason;  // part of the message
  } cases[] = {
      {"one sample short", bytes.substr(0, bytes.size() - 1), "needs"},
      {"header only", bytes.substr(0, 4 * record), "needs"},
      {"shorter than a record", bytes.substr(0, 100), "too short"},
      {"blank rows field", with(144, "      "), "number of rows"},
      {"unreadable columns field", with(150, "  52x0"), "number of columns"},
      // Binary bytes in a field (a file that is no DOQ) are shown, not sent raw.
      {"binary rows field", with(144, "\x01\x1b[2J\xff"),
       "number of rows \"\\x01\\x1b[2J\\xff\" is not a whole number"},
      {"unreadable easting", with(2 * record + 288, "  0.48234500000000X+06  "), "easting"},
      {"bad exponent", with(2 * record + 312, "  0.48716560000000D+0A  "), "northing"},
      {"unknown datum code", with(167, " 7"), "datum code"},
      {"not UTM", with(195, "  2"), "projection code"},
      {"records too short for the fields", with(150, "   300"), "cannot hold"},
      // Numbers that read but lie beyond any map, and ones that do not read.
      {"huge easting", with(2 * record + 288, "   0.10000000000000D+309"),
       "header easting 1e+308 lies beyond"},
      {"negative huge northing", with(2 * record + 312, "  -0.10000000000000D+11 "),
       "header northing -10000000000 lies beyond"},
      {"NaN northing", with(2 * record + 312, "                     NaN"), "northing"},
      {"infinite pixel width", with(3 * record + 59, "         inf"), "pixel width"},
      {"huge pixel height", with(3 * record + 71, "    1.0D+308"),
       "header pixel height 1e+308 lies beyond"},
      {"colour infrared", with(156, "  3"),
       "band type 3 is not supported (the import takes black-and-white images, band type 1)"},
      {"natural colour", with(156, "  5"), "band type 5 is not supported"},
      {"WGS 72", with(167, " 2"), "datum code 2 (WGS 72) is not supported"},
      {"unknown ground units", with(204, "  7"),
       "ground units code 7 is neither 1 (US survey feet) nor 2 (metres)"},
      {"keyword header", "BEGIN_USGS_DOQ_HEADER\nQUADRANGLE_NAME \"X\"\n" + bytes,
       "keyword-header DOQs (BEGIN_USGS_DOQ_HEADER) are not supported"},
  };
  TempDir dir;
  ScopedCwd cwd(dir.path());
  for (const auto& c : cases) {
    vorn::test::write_file(dir / "bad.nec", c.contents);
    MemoryWorkspace ws;
    CommandRun run(ws, {{"VORN7 file type: ", "1"},
                        {"Import file type: ", "3"},
                        {"Enter CDROM drive letter, (CR if no CDROM): ", ""},
                        {"Doq File Name: ", "bad.nec"},
                        {"New VORN file: ", "t$1"},
                        {"Datum (83 or 27): ", "83"}});
    // Reaching the line after the command means the image was accepted. An exception of another
    // type is not caught here and fails the test.
    try {
      imp_command(run.context);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const CommandError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
      // A message ending in a space or colon would have lost the detail meant to follow it.
      EXPECT_NE(message.back(), ' ') << c.what << ": " << message;
      EXPECT_NE(message.back(), ':') << c.what << ": " << message;
      EXPECT_TRUE(std::all_of(message.begin(), message.end(),
                              [](char ch) { return ch >= 0x20 && ch < 0x7f; }))
          << c.what << ": " << message;
    }
    // A refused import must not leave a partly made raster under the requested name.
    EXPECT_FALSE(ws.exists("t$1")) << c.what;
  }
  EXPECT_THROW(read_doq("missing.nec", Datum::nad83), CommandError);
}

}  // namespace
}  // namespace vorn::host
