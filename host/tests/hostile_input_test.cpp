// Hostile input to the engine's readers: NaN, infinities and huge values in
// every coordinate field, and the files the fuzz targets found that crashed a
// reader or made it loop. Each is refused with a message naming the file,
// and the script goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/engine.hpp"
#include "host/io/dgt_file.hpp"
#include "host/script/command.hpp"
#include "host/store/vorn_file.hpp"
#include "host/tests/fixtures.hpp"
#include "host/tests/import_polygon_fixtures.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A value put into a coordinate field and the words the refusal shows it with.
struct Hostile {
  double value;
  // The exact tail of the refusal; each test puts its own file and field name in front.
  const char* shown;
};

// NaN and the infinities are refused as not finite, the others by range. 2e9 still fits a signed
// 32-bit integer, so a check against integer overflow alone would let it through.
const Hostile kHostile[] = {
    {kNaN, "nan is not a finite number"},     {kInf, "inf is not a finite number"},
    {-kInf, "-inf is not a finite number"},   {1e308, "1e+308 lies beyond +/-1e9 m"},
    {-1e308, "-1e+308 lies beyond +/-1e9 m"}, {2e9, "2000000000 lies beyond +/-1e9 m"},
};

struct EngineRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the lines as a script inside the test process and keeps both output streams. The scripts
// use relative file names, so callers first change into their temporary directory. Registration
// happens again on each run and has to bear that.
EngineRun run_script(const std::vector<std::string>& lines) {
  register_all_commands();
  std::ostringstream out, err;
  const int status = run_script_text(vorn::test::crlf(lines), "./", out, err);
  return {status, out.str(), err.str()};
}

// Looks for the message anywhere in the error text, so a command prefix or a script line number
// around it does not matter. Status 1 is expected even though the script itself goes on to its q
// command.
void expect_refused(const EngineRun& run, const std::string& message) {
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
}

// Overwrites eight bytes in the host's byte order, so the patched value is right only where that
// matches the file's. memcpy allows unaligned offsets such as 44. The caller must see that offset
// + 8 lies within the string.
void put_double(std::string& bytes, size_t offset, double value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// reader opens it.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Regression: a NaN vertex made the ring filler write far past the raster
// (heap overflow; SIGSEGV in the release build).
TEST(HostileInput, ShapefileVertexThatIsNoUsableCoordinateIsRefused) {
  // The .shp of one single-ring polygon: 100-byte file header, 8-byte record
  // header, type, box, part and point counts, one part index, then the points.
  constexpr size_t kFirstPoint = 100 + 8 + 4 + 32 + 4 + 4 + 4;
  // The ring is closed and already clockwise, the order shapefiles use for outer rings, so the
  // second vertex is neither the first point nor the one that closes the ring.
  const char* const kSquare =
      "POLYGON ((500000 4870000,500000 4870100,500100 4870100,500100 4870000,500000 4870000))";
  // The same shapefile goes through both imports, to a raster here and to a polygon file below,
  // and both must refuse it with the same words.
  const std::vector<std::string> raster = {"Command: imp",
                                           "VORN7 file type: 1",
                                           "Import file type: 9",
                                           "Shape file: PARK.SHP",
                                           "New VORN file: TMP$RAST",
                                           "Description: ",
                                           "Vorn file cell size: 2",
                                           "Command: q"};
  const std::vector<std::string> polygon = {"Command: imp",        "VORN7 file type: 2",
                                            "Import file type: 6", "SHAPE file: PARK.SHP",
                                            "DGT file: PARK.DGT",  "Command: q"};
  for (const Hostile& h : kHostile) {
    for (const bool northing : {false, true}) {
      SCOPED_TRACE(std::string(h.shown) + (northing ? " northing" : " easting"));
      // A fresh directory for each case, so that a file left by an earlier pass cannot upset the
      // checks for missing output.
      TempDir dir;
      ScopedCwd cwd(dir.path());
      // GDAL writes a sound file first, and only one number is patched afterwards; the bounding
      // boxes stay finite, so the refusal has to come from the vertex itself.
      test::write_vector(dir / "park.shp", "ESRI Shapefile", {kSquare}, wkbPolygon);
      std::string shp = read_bytes(dir / "park.shp");
      // Each point is two doubles, easting then northing. kFirstPoint is 156, so the second vertex
      // has its easting at byte 172 and its northing at 180.
      put_double(shp, kFirstPoint + 16 + (northing ? 8 : 0), h.value);  // the second vertex
      write_bytes(dir / "park.shp", shp);
      // The message keeps the script's spelling PARK.SHP although the file on disk is park.shp.
      const std::string message = std::string("shapefile PARK.SHP: vertex ") +
                                  (northing ? "northing " : "easting ") + h.shown;
      expect_refused(run_script(raster), "imp: " + message);
      expect_refused(run_script(polygon), "imp: " + message);
      EXPECT_FALSE(vorn::test::file_exists(dir / "tmp$rast.vrn"));
      EXPECT_FALSE(vorn::test::file_exists(dir / "park.dgt"));
    }
  }
}

TEST(HostileInput, DgtHeaderEdgeThatIsNoUsableCoordinateIsRefused) {
  // In the order of the header's first four doubles, since the index also gives the byte offset
  // below: east, index 2, stands at byte 16.
  const char* const kEdges[] = {"west", "south", "east", "north"};
  for (const Hostile& h : kHostile) {
    for (size_t edge = 0; edge < 4; ++edge) {
      SCOPED_TRACE(std::string(kEdges[edge]) + " " + h.shown);
      TempDir dir;
      ScopedCwd cwd(dir.path());
      DgtFile file;
      file.west = 500000;
      file.south = 4870000;
      file.east = 500100;
      file.north = 4870100;
      DgtRecord ring;
      // A closed triangle, followed by a record that carries only the label 1, so the file has
      // proper contents and just the header edge is bad.
      ring.points = {{500000, 4870000}, {500100, 4870000}, {500100, 4870100}, {500000, 4870000}};
      DgtRecord label;
      label.label = 1;
      file.records = {ring, label};
      write_dgt("in.dgt", file);
      std::string bytes = read_bytes(dir / "in.dgt");
      put_double(bytes, edge * 8, h.value);
      write_bytes(dir / "in.dgt", bytes);
      const EngineRun run = run_script({"Command: raster", "Digitizer file: in.dgt",
                                        "Cell width: 2", "Polygon or Line/point file: P",
                                        "VORN file: out", "Description: d", "Command: q"});
      expect_refused(run,
                     "DGT file in.dgt: header " + std::string(kEdges[edge]) + " edge " + h.shown);
      EXPECT_FALSE(vorn::test::file_exists(dir / "out.vrn"));
    }
  }
}

TEST(HostileInput, VornHeaderValueThatIsNoUsableNumberIsRefused) {
  // Four doubles in a row, y before x, unlike the DGT header with its west edge first.
  const struct {
    size_t offset;
    const char* field;
  } kFields[] = {{8, "top y"}, {16, "bottom y"}, {24, "left x"}, {32, "right x"}};
  for (const Hostile& h : kHostile) {
    for (const auto& f : kFields) {
      SCOPED_TRACE(std::string(f.field) + " " + h.shown);
      TempDir dir;
      write_vorn(dir / "in.vrn", test::grid({"12", "34"}, 500001, 4999999, 2));
      std::string bytes = read_bytes(dir / "in.vrn");
      put_double(bytes, f.offset, h.value);
      write_bytes(dir / "in.vrn", bytes);
      // Calls the reader directly rather than through a script, so the whole message can be
      // compared, full path included. Reaching the line after the read means nothing was thrown,
      // which counts as a failure.
      try {
        read_vorn(dir / "in.vrn");
        ADD_FAILURE() << "read";
      } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "raster " + (dir / "in.vrn") + ": " + f.field + " " + h.shown);
      }
    }
  }
  // The cell sizes: a huge one would make every extent infinite.
  for (const double cell : {kNaN, kInf, 1e308, 0.0, -2.0}) {
    TempDir dir;
    write_vorn(dir / "in.vrn", test::grid({"12", "34"}, 500001, 4999999, 2));
    std::string bytes = read_bytes(dir / "in.vrn");
    put_double(bytes, 44, cell);
    write_bytes(dir / "in.vrn", bytes);
    // Zero and -2 are finite and within range but still no cell size, so a range check alone would
    // not do. Only the exception's type is checked here, not its words.
    EXPECT_THROW(read_vorn(dir / "in.vrn"), CommandError) << cell;
  }
}

TEST(HostileInput, PointFileCoordinateOutOfRangeIsRefused) {
  // The values are padded to keep the columns the script names: X in 1 to 8, Y in 10 to 18, ID in
  // 20. Written as text, nan and inf are refused as no number at all, unlike the binary fields
  // above.
  const struct {
    const char* line;
    const char* message;
  } kCases[] = {
      {"   1e308 4885540.1 1", "line 2: X coordinate 1e+308 lies beyond +/-1e9 m"},
      {"500000.0     -1e10 1", "line 2: Y coordinate -10000000000 lies beyond +/-1e9 m"},
      {"     nan 4885540.1 1", "line 2: X coordinate \"nan\" is not a number"},
      {"500000.0       inf 1", "line 2: Y coordinate \"inf\" is not a number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    vorn::test::write_file(dir / "pnt$1.pnt", vorn::test::crlf({"500000.0 4885540.1 1", c.line,
                                                                "489977.9 4871664.2 1"}));
    const EngineRun run = run_script(
        {"Command: imp", "VORN7 file type: 2", "Import file type: 5", "Point data file: pnt$1.PNT",
         "Points only or Lines and points: L", "X coordinate start column: 1",
         "X coordinate end column: 8", "Y coordinate start column: 10",
         "Y coordinate end column: 18", "ID start column (0 if none): 20", "ID end column: 20",
         "Class correspondence table: ", "DGT file: dgt$1.DGT", "Command: q"});
    expect_refused(run, std::string("point data file pnt$1.PNT, ") + c.message);
    EXPECT_FALSE(vorn::test::file_exists(dir / "dgt$1.dgt"));
  }
}

// Regression: drawings on which GDAL's DXF reader never returned (the fuzz
// target's ten-second limit); the first pass refuses them.
TEST(HostileInput, DxfThatWouldMakeTheReaderLoopIsRefused) {
  const struct {
    std::string bytes;
    const char* message;
  } kCases[] = {
      {std::string("10\n1J\r\0L", 9), "DXF PARK.DXF: byte 7 is a NUL character"},
      {"  0\nSECTION\n  2\nHEADER\n  rd\nContinuous\n  0\nENDSEC\n  0\nEOF\n",
       "DXF PARK.DXF: line 5 \"  rd\" is not a group code"},
      {"  0\nSECTION\n  2\nHEADER\n  9\n$LIMMAX\n 10\n12.0\n 20\n",
       "ends after the group code on line 9"},
      {"\n\r\r", "DXF PARK.DXF holds no drawing, only blank lines"},
      {"", "DXF PARK.DXF holds no drawing, only blank lines"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // Written in binary so that the NUL and the lone carriage returns reach the reader unchanged.
    write_bytes(dir / "PARK.DXF", c.bytes);
    const EngineRun run = run_script({"Command: imp", "VORN7 file type: 2", "Import file type: 3",
                                      "DXF file: PARK.DXF", "DGT file: PARK.DGT", "Command: q"});
    expect_refused(run, c.message);
    EXPECT_FALSE(vorn::test::file_exists(dir / "PARK.DGT"));
  }
}

}  // namespace
}  // namespace vorn::host
