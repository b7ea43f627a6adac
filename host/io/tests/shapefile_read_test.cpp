// The shapefile reader without GDAL against GDAL's reader on the same files:
// where it reads a file, the rings and coordinate system are GDAL's bit for
// bit; every other file, a broken one included, it leaves to GDAL, whose
// result or message the import then gives.
#include "host/io/shapefile_read.hpp"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/import_shape.hpp"
#include "host/io/dgt_file.hpp"
#include "host/io/import_vector.hpp"
#include "host/io/polygon_dgt.hpp"
#include "host/script/command.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

using vorn::test::ScopedCwd;
using vorn::test::TempDir;

// The easting is the false easting of the .prj texts below, and both values lie in the range
// plausible_utm accepts, so a file without a .prj can be read directly too.
constexpr double kX = 500000;
constexpr double kY = 4870000;

// One record: its parts as written (closing points included where given),
// none for a null shape.
struct Record {
  // An empty list makes write_shapefile emit a null shape. A second part is a hole when wound
  // against the first and lying inside it.
  std::vector<std::vector<MapPoint>> parts;
  // Flags the row in the .dbf only; the shape itself stays in the .shp.
  bool deleted = false;
  // The record's own shape type. A case that changes it sets Case::file_type as well, so that
  // header and record agree.
  int type = SHPT_POLYGON;
};

// Runs from the south-west corner north and then east, which is clockwise with y pointing north.
// The first point is repeated at the end, so reversing the list changes the winding and leaves the
// ring closed.
std::vector<MapPoint> square(double west, double south, double size, bool clockwise = true) {
  std::vector<MapPoint> ring = {{west, south},
                                {west, south + size},
                                {west + size, south + size},
                                {west + size, south},
                                {west, south}};
  if (!clockwise) std::reverse(ring.begin(), ring.end());
  return ring;
}

std::vector<MapPoint> circle(double x, double y, double radius, int points) {
  std::vector<MapPoint> ring;
  for (int i = 0; i < points; ++i) {
    const double a = -2 * M_PI * i / points;  // clockwise, as outer rings are written
    ring.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
  }
  // Copied, not computed for i == points: sin(-2 * M_PI) is not exactly 0 in doubles, so a
  // computed point could miss the first by a fraction. The ring has points + 1 entries, 5000 for
  // the case of 4999.
  ring.push_back(ring.front());
  return ring;
}

// Writes name.shp/.shx/.dbf with shapelib, the records exactly as given.
void write_shapefile(const std::string& name, const std::vector<Record>& records,
                     int file_type = SHPT_POLYGON) {
  // SHPCreate makes the .shx beside the .shp. A failed ASSERT ends this helper, not the function
  // that called it.
  SHPHandle shp = SHPCreate(name.c_str(), file_type);
  ASSERT_NE(shp, nullptr);
  // Drops the last four characters, so the name must end in a dot and three letters: AREA.shp
  // gives AREA and the table AREA.dbf.
  const std::string base = name.substr(0, name.size() - 4);
  DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
  ASSERT_NE(dbf, nullptr);
  DBFAddField(dbf, "ID", FTInteger, 10, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    std::vector<int> starts;
    std::vector<double> x, y, z;
    for (const auto& part : r.parts) {
      // The index of the part's first vertex in the joined arrays. For a square of five points
      // with a hole, the starts are 0 and 5.
      starts.push_back(static_cast<int>(x.size()));
      for (const MapPoint& p : part) {
        x.push_back(p.x);
        y.push_back(p.y);
        z.push_back(0);
      }
    }
    // A null shape still takes up a record and a table row, so the two files keep equal counts.
    const bool null_shape = r.parts.empty();
    SHPObject* object =
        null_shape
            ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
            : SHPCreateObject(r.type, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                              static_cast<int>(x.size()), x.data(), y.data(), z.data(), nullptr);
    // Entity -1 appends, so shape i lands in record i and the table row written below belongs to
    // it.
    SHPWriteObject(shp, -1, object);
    SHPDestroyObject(object);
    DBFWriteIntegerAttribute(dbf, static_cast<int>(i), 0, static_cast<int>(i));
    if (r.deleted) DBFMarkRecordDeleted(dbf, static_cast<int>(i), TRUE);
  }
  // Closing brings the headers and the last buffered row to disk. Before that a reader, or a
  // case's damage, would meet unfinished files.
  SHPClose(shp);
  DBFClose(dbf);
}

// Puts `bytes` into the file at `at`.
void overwrite(const std::string& name, size_t at, const std::string& bytes) {
  // The file is read whole, changed in memory and written back. Its length stays the same while at
  // + bytes.size() does not pass the end; an `at` beyond the end throws std::out_of_range.
  std::string contents = vorn::test::read_file(name);
  contents.replace(at, bytes.size(), bytes);
  vorn::test::write_file(name, contents);
}

// Apart from the names of the systems, the three texts differ only in the datum with its spheroid
// or in the central meridian: -93 degrees for zone 15, -99 for zone 14.
const char* const kNad83 =
    "PROJCS[\"NAD_1983_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_"
    "American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_"
    "Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-93.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
// The same zone on the older datum. A file with this text is expected to be read directly, and
// same_polygons then checks that both readers report the same datum.
const char* const kNad27 =
    "PROJCS[\"NAD_1927_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_"
    "American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_"
    "Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-93.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
// A neighbouring zone, whose coordinates would need reprojecting, so a file with this text is
// expected to go to GDAL.
const char* const kNad83Zone14 =
    "PROJCS[\"NAD_1983_UTM_Zone_14N\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_"
    "American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_"
    "Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-99.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// Every way the file can come out: GDAL's rings or message.
struct Outcome {
  // Empty when the reader threw a CommandError; `error` then holds its message.
  std::optional<VectorPolygons> polygons;
  std::string error;
  std::string notes;
};

// The rings, message and notes of one reader of the file `name`.
template <class Reader>
Outcome outcome_of(const std::string& name, Reader read) {
  Outcome o;
  std::ostringstream notes;
  // Only a CommandError counts as a result to compare; any other exception passes through and
  // fails the test. The notes are taken after the try, so those written before a throw are kept.
  try {
    o.polygons = read(name, "shapefile", ClosedLines::ignored, notes);
  } catch (const CommandError& e) {
    o.error = e.what();
  }
  o.notes = notes.str();
  return o;
}

// The reference against which the other two ways of reading are measured.
Outcome by_gdal(const std::string& name) { return outcome_of(name, read_vector_polygons); }

// As the import reads it: without GDAL where it can, else through GDAL.
Outcome by_engine(const std::string& name) { return outcome_of(name, read_vector_file); }

struct Case {
  const char* what;
  std::vector<Record> records;
  // The expected answer of read_plain_shapefile: a value for true, an empty optional for false. It
  // states what must happen and switches nothing.
  bool direct;                // read without GDAL
  const char* prj = nullptr;  // the .prj's text, none when nullptr
  const char* prj_name = "AREA.prj";
  int file_type = SHPT_POLYGON;
  // Changes to the written files (a broken file), in the file's directory.
  std::function<void(const TempDir&)> damage = nullptr;
};

// Sends one file through three readers. read_plain_shapefile must accept or decline as the case
// says, what it accepts must equal GDAL's result, and read_vector_file must match GDAL in rings,
// message and notes whichever way it went.
void check(const Case& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  // The readers get a bare name, so the files have to be in the working directory.
  ScopedCwd cwd(dir.path());
  write_shapefile(dir / "AREA.shp", c.records, c.file_type);
  if (c.prj) vorn::test::write_file(dir / c.prj_name, c.prj);
  // Damage comes after the writing, as it changes, removes or adds to those files, and before a
  // reader opens them.
  if (c.damage) c.damage(dir);
  // Written as AREA.shp but asked for as AREA.SHP, so the readers must find the file whatever the
  // case of its extension.
  const auto direct = read_plain_shapefile("AREA.SHP");
  const Outcome gdal = by_gdal("AREA.SHP");
  EXPECT_EQ(direct.has_value(), c.direct) << gdal.error;
  if (direct) {
    // A direct read of a file GDAL refuses is a failure too: the import would then accept what it
    // should report.
    ASSERT_TRUE(gdal.polygons) << gdal.error;
    EXPECT_TRUE(same_polygons(*direct, *gdal.polygons));
    // read_plain_shapefile has no stream for notes, so a file on which GDAL has something to say
    // must not be read directly.
    EXPECT_EQ(gdal.notes, "");
  }
  const Outcome engine = by_engine("AREA.SHP");
  EXPECT_EQ(engine.error, gdal.error);
  EXPECT_EQ(engine.notes, gdal.notes);
  // An ASSERT, because the dereferences below need a value on both sides. For a file that both
  // refuse, the equal messages and notes above are the whole comparison.
  ASSERT_EQ(engine.polygons.has_value(), gdal.polygons.has_value());
  if (gdal.polygons) {
    EXPECT_TRUE(same_polygons(*engine.polygons, *gdal.polygons));
  }
}

TEST(PlainShapefile, ReadsWhatGdalReadsBitForBit) {
  // Case keeps only a pointer to the text, so this string has to live until the loop at the end
  // has run.
  const std::string nad83_line = std::string(kNad83) + "\r\n";
  // Fields left out take the defaults of Case. For the deleted record the inner true is
  // Record::deleted and the outer one is `direct`; its 500 m square would stretch the union from
  // kX + 100 to kX + 550 if it were read. The shortened case puts the square at northing 170000,
  // which fits the accepted range only once 4,700,000 is added back.
  const std::vector<Case> cases = {
      {"a square, no .prj", {{{square(kX, kY, 100)}}}, true},
      {"a square wound the other way", {{{square(kX, kY, 100, false)}}}, true, kNad83},
      {"NAD83 .prj", {{{square(kX, kY, 100)}}}, true, kNad83},
      {"NAD27 .prj", {{{square(kX, kY, 100)}}}, true, kNad27},
      {"a .prj named in capitals", {{{square(kX, kY, 100)}}}, true, kNad83, "AREA.PRJ"},
      {"a .prj in mixed case, found only the DOS way",
       {{{square(kX, kY, 100)}}},
       true,
       kNad83,
       "Area.Prj"},
      {"AREA.prj for GDAL's shapefile reader and another AREA.PRJ",
       {{{square(kX, kY, 100)}}},
       true,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { vorn::test::write_file(d / "AREA.PRJ", kNad27); }},
      {"a .prj ending in a line end", {{{square(kX, kY, 100)}}}, true, nad83_line.c_str()},
      {"two apart", {{{square(kX, kY, 100)}}, {{square(kX + 500, kY, 50)}}}, true, kNad83},
      {"two overlapping, joined",
       {{{square(kX, kY, 100)}}, {{square(kX + 50, kY + 50, 100)}}},
       true,
       kNad83},
      {"one inside another", {{{square(kX, kY, 100)}}, {{square(kX + 10, kY + 10, 20)}}}, true},
      {"the same square twice", {{{square(kX, kY, 100)}}, {{square(kX, kY, 100)}}}, true},
      {"sharing an edge", {{{square(kX, kY, 100)}}, {{square(kX + 100, kY, 100)}}}, true},
      {"touching at a corner", {{{square(kX, kY, 100)}}, {{square(kX + 100, kY + 100, 9)}}}, true},
      {"a ring of 4999 points and odd coordinates",
       {{{circle(kX + 0.123456789, kY + 0.987654321, 1234.5678, 4999)}}},
       true,
       kNad27},
      {"many overlapping circles",
       {{{circle(kX, kY, 300, 37)}},
        {{circle(kX + 200, kY, 300, 41)}},
        {{circle(kX + 100, kY + 150, 300, 43)}},
        {{circle(kX + 5000, kY, 10, 5)}}},
       true},
      {"a repeated vertex",
       {{{{{kX, kY}, {kX, kY + 10}, {kX, kY + 10}, {kX + 10, kY + 10}, {kX + 10, kY}, {kX, kY}}}}},
       true},
      {"null shapes among them", {{}, {{square(kX, kY, 100)}}, {}}, true, kNad83},
      {"a deleted record left out",
       {{{square(kX, kY, 100)}}, {{square(kX + 50, kY, 500)}, true}},
       true,
       kNad83},
      {"only null shapes", {{}, {}}, true, kNad83},
      {"no records", {}, true, kNad83},
      {"no records, no .prj", {}, true},
      {"shortened northings, no .prj", {{{square(kX, kY - 4700000, 100)}}}, true},
      // Left to GDAL: parts, holes, repairs, reprojection, doubtful systems.
      {"a polygon with a hole",
       {{{square(kX, kY, 100), square(kX + 10, kY + 10, 20, false)}}},
       false,
       kNad83},
      {"a shape of two parts", {{{square(kX, kY, 100), square(kX + 500, kY, 100)}}}, false},
      {"a self-crossing ring",
       {{{{{kX, kY}, {kX + 100, kY + 100}, {kX + 100, kY}, {kX, kY + 100}, {kX, kY}}}}},
       false},
      {"a ring not closed",
       {{{{{kX, kY}, {kX, kY + 10}, {kX + 10, kY + 10}, {kX + 10, kY}}}}},
       false},
      {"a ring of three points", {{{{{kX, kY}, {kX, kY + 10}, {kX, kY}}}}}, false},
      {"a NaN vertex",
       {{{{{kX, kY}, {kX, std::numeric_limits<double>::quiet_NaN()}, {kX + 10, kY}, {kX, kY}}}}},
       false},
      {"a vertex beyond reach", {{{square(kX, kY, 1e12)}}}, false},
      {"degrees without a .prj", {{{square(-93.5, 45.1, 0.1)}}}, false},
      {"zone 14", {{{square(kX, kY, 100)}}}, false, kNad83Zone14},
      {"a .prj GDAL cannot read", {{{square(kX, kY, 100)}}}, false, "PROJCS[\"nonsense\"]"},
      {"a .prj with blanks", {{{square(kX, kY, 100)}}}, false, "PROJCS [\"x\"]"},
      {"an empty .prj", {{{square(kX, kY, 100)}}}, false, ""},
      {"polygons with heights",
       {{{square(kX, kY, 100)}, false, SHPT_POLYGONZ}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGONZ},
      {"lines", {{{square(kX, kY, 100)}, false, SHPT_ARC}}, false, kNad83, "AREA.prj", SHPT_ARC},
      // Broken files.
      {"no .dbf",
       {{{square(kX, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { std::filesystem::remove(d / "AREA.dbf"); }},
      {"no .shx",
       {{{square(kX, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { std::filesystem::remove(d / "AREA.shx"); }},
      {"a .shp cut short",
       {{{square(kX, kY, 100)}}, {{square(kX + 500, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { std::filesystem::resize_file(d / "AREA.shp", 200); }},
      {"an empty .shp",
       {{{square(kX, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { std::filesystem::resize_file(d / "AREA.shp", 0); }},
      {"a .shx of zeros",
       {{{square(kX, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { vorn::test::write_file(d / "AREA.shx", std::string(108, '\0')); }},
      // Found by the fuzz target: GDAL stops at the record the table cannot
      // give, where shapelib's check for a deleted record says it is kept.
      {"a .dbf shorter than its header says",
       {{{square(kX, kY, 100)}}, {{square(kX + 500, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) {
         // A row is a deletion flag and ten digits, 11 bytes. Five bytes off the end cut into the
         // second row but leave its flag, while the header still counts two rows.
         const auto size = std::filesystem::file_size(d / "AREA.dbf");
         std::filesystem::resize_file(d / "AREA.dbf", size - 5);
       }},
      // Found by the fuzz target: GDAL refuses a .shp of another magic number.
      {"a .shp of another magic number",
       {{{square(kX, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { overwrite(d / "AREA.shp", 0, std::string("\0\x27\0\x0a", 4)); }},
      {"a .shx whose header gives another length",
       {{{square(kX, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) { overwrite(d / "AREA.shx", 24, std::string("\0\0\0\x40", 4)); }},
      {"a .dbf with fewer records",
       {{{square(kX, kY, 100)}}, {{square(kX + 500, kY, 100)}}},
       false,
       kNad83,
       "AREA.prj",
       SHPT_POLYGON,
       [](const TempDir& d) {
         // DBFCreate replaces the table with a new one, which gets a single row, so the second of
         // the two shapes has none.
         DBFHandle dbf = DBFCreate((d / "AREA.dbf").c_str());
         DBFAddField(dbf, "ID", FTInteger, 10, 0);
         DBFWriteIntegerAttribute(dbf, 0, 0, 0);
         DBFClose(dbf);
       }},
  };
  // Each case gets its own directory, so no file is left over for the next, and a failed ASSERT
  // inside check ends that case only.
  for (const Case& c : cases) check(c);
}

// The sample data's boundaries, as the tools' users send them, are read
// without GDAL, and the polygon file the import writes is GDAL's.
TEST(PlainShapefile, ReadsTheSampleDataBoundariesAsGdalDoes) {
  for (const char* radius : {"100", "900", "2600"}) {
    SCOPED_TRACE(radius);
    TempDir dir;
    const auto made = vorn::test::run_process(
        {vorn::test::built_program("sampledata/vorn-sampledata"), "--sheets-only", "--radius",
         radius, "--margin", "50", "--overedge", "20", "--collar", "20", dir / "sd"},
        dir.path());
    // This ASSERT stands in the test body, so a failure also skips the remaining radii; without
    // the program's files there is nothing to compare.
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The bare names below, those of the two .DGT files included, refer to this directory.
    ScopedCwd cwd(dir / "sd/boundary");
    const auto direct = read_plain_shapefile("AREA.SHP");
    ASSERT_TRUE(direct);
    const Outcome gdal = by_gdal("AREA.SHP");
    ASSERT_TRUE(gdal.polygons) << gdal.error;
    EXPECT_TRUE(same_polygons(*direct, *gdal.polygons));
    // `where` is optional and must hold a value before its datum is read.
    ASSERT_TRUE(direct->where);
    EXPECT_EQ(direct->where->datum, Datum::nad83);
    std::ostringstream notes;
    // One file comes through the import's own path, the other is built from GDAL's rings. Equal
    // bytes therefore cover the steps after reading as well.
    write_dgt("ENGINE.DGT", shapefile_polygon_file("AREA.SHP", notes));
    write_dgt("GDAL.DGT", polygon_file(gdal.polygons->rings, 1, notes));
    EXPECT_EQ(vorn::test::read_file("ENGINE.DGT"), vorn::test::read_file("GDAL.DGT"));
  }
}

}  // namespace
}  // namespace vorn::host
