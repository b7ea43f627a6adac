// A whole request's second and third scripts, exactly as the orthophoto tool
// writes them (its golden files), run by vorn.exe on generated quarter quads:
// head edits, alignment, mosaics in batches, the boundary's size-check head
// block, the clip and the TIFF export, which GDAL then opens. The quarter
// quads and the boundary are made to fit the scripts: as many sheets as they
// name, the boundary on the frame its head block gives.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>

#include "host/script/script_dialogue.hpp"
#include "host/store/vorn_file.hpp"
#include "testsupport/support.hpp"

namespace vorn::host {
namespace {

constexpr int32_t kTileRows = 20;
constexpr int32_t kTileColumns = 25;
constexpr double kTileCell = 2;
constexpr double kStepEast = 46;  // sheets overlap their neighbours by 4 m
constexpr double kStepSouth = 36;

// What the golden scripts of one request ask of the data.
struct Request {
  std::string second;  // vorndoq2.vrc, byte for byte
  std::string third;   // vorndoq3.vrc
  int sheets = 0;      // t$1 .. t$N
  std::string result;  // the mosaic's name
  std::string tiff;    // the exported TIFF's name, empty when none
  // The boundary's centres (north, south, west, east) from its head block.
  std::optional<std::array<double, 4>> boundary_frame;
};

std::string answer_of(const std::vector<std::string>& lines, std::string_view prompt) {
  std::string answer;
  for (const std::string& line : lines)
    if (match_prompt(line, prompt, answer)) return answer;
  return "";
}

Request read_request(const std::string& golden_case) {
  Request r;
  const std::string dir = "kelpan/tests/golden/" + golden_case + "/";
  r.second = vorn::test::read_file(vorn::test::source_path(dir + "vorndoq2.vrc"));
  r.third = vorn::test::read_file(vorn::test::source_path(dir + "vorndoq3.vrc"));
  const std::regex sheet_name(R"(t\$([0-9]+)\.vrn)", std::regex::icase);
  for (std::sregex_iterator m(r.second.begin(), r.second.end(), sheet_name), end; m != end; ++m)
    r.sheets = std::max(r.sheets, std::stoi((*m)[1]));
  const std::vector<std::string> second = split_script_lines(r.second);
  const std::vector<std::string> third = split_script_lines(r.third);
  std::string answer;
  for (const std::string& line : second)
    if (match_prompt(line, "New file:", answer)) r.result = answer;
  r.tiff = answer_of(third, "New TIFF file:");
  for (size_t k = 0; k + 1 < third.size(); ++k) {
    if (third[k] != "Command: head" || !match_prompt(third[k + 1], "File:", answer) ||
        answer != "tmp$rast.vrn")
      continue;
    const std::vector<std::string> block(third.begin() + static_cast<long>(k),
                                         third.begin() + static_cast<long>(k) + 9);
    r.boundary_frame = {std::stod(answer_of(block, "Alternate first row = * :")),
                        std::stod(answer_of(block, "Alternate last row = * :")),
                        std::stod(answer_of(block, "Alternate first column = * :")),
                        std::stod(answer_of(block, "Alternate last column = * :"))};
  }
  return r;
}

struct Layout {
  double west = 500000;  // the outer edges of sheet 1
  double north = 5000000;
  int columns = 1;  // sheets per row
  int rows = 1;
  double width() const { return (columns - 1) * kStepEast + kTileColumns * kTileCell; }
  double height() const { return (rows - 1) * kStepSouth + kTileRows * kTileCell; }
};

// Sheet i (1-based), overlapping its neighbours; sheets 3 and 7 sit 1 m
// (half a cell) east of the common lattice.
Raster sheet(int i, const Layout& at) {
  const int column = (i - 1) % at.columns;
  const int row = (i - 1) / at.columns;
  const double west = at.west + column * kStepEast + (i == 3 || i == 7 ? 1 : 0);
  const double north = at.north - row * kStepSouth;
  Raster r = make_raster(kTileRows, kTileColumns, west + kTileCell / 2, north - kTileCell / 2,
                         kTileCell, kTileCell);
  for (int32_t row = 0; row < r.rows; ++row)
    for (int32_t col = 0; col < r.columns; ++col)
      r.at(row, col) = static_cast<uint8_t>(1 + (i * 7 + (row + col) % 5) % 250);
  // Offsite cells where the next sheet overlaps: that one fills them.
  if (i == 1)
    for (int32_t row = 0; row < r.rows; ++row) r.at(row, r.columns - 1) = 255;
  r.first_row = 3;  // as the windows leave them
  r.first_column = 5;
  return r;
}

// The boundary raster: 1 inside a disc over the middle of the sheets, on the
// frame of the request's head block (then consistent with it, as the size
// check finds it) or else just around the sheets, coarser than they are.
Raster boundary(const Request& request, const Layout& at) {
  Raster r;
  if (request.boundary_frame) {
    const auto [top, bottom, left, right] = *request.boundary_frame;
    double cell = 4;
    while (std::fmod(top - bottom, cell) != 0 || std::fmod(right - left, cell) != 0) --cell;
    r = make_raster(static_cast<int32_t>((top - bottom) / cell) + 1,
                    static_cast<int32_t>((right - left) / cell) + 1, left, top, cell, cell);
  } else {
    const double margin = 8, cell = 4;
    r = make_raster(static_cast<int32_t>(std::ceil((at.height() + 2 * margin) / cell)),
                    static_cast<int32_t>(std::ceil((at.width() + 2 * margin) / cell)),
                    at.west - margin + cell / 2, at.north + margin - cell / 2, cell, cell);
  }
  const double cx = at.west + at.width() / 2, cy = at.north - at.height() / 2;
  const double radius = 0.4 * std::min(at.width(), at.height());
  for (int32_t row = 0; row < r.rows; ++row)
    for (int32_t col = 0; col < r.columns; ++col) {
      const double dx = r.left_x + col * r.cell_width - cx, dy = r.top_y - row * r.cell_height - cy;
      r.at(row, col) = dx * dx + dy * dy < radius * radius ? 1 : 255;
    }
  return r;
}

// The value a mosaic cell with centre (x, y) should hold, then clipped: the
// first sheet holding data there, as each batch's result is the next base.
uint8_t expected_at(double x, double y, const std::vector<Raster>& sheets, const Raster& clip) {
  auto under = [](const Raster& r, double px, double py, uint8_t& v) {
    double c = std::floor((px - r.west_edge()) / r.cell_width);
    double w = std::floor((r.north_edge() - py) / r.cell_height);
    if (c < 0 || w < 0 || c >= r.columns || w >= r.rows) return false;
    v = r.at(static_cast<int32_t>(w), static_cast<int32_t>(c));
    return true;
  };
  uint8_t m = 0;
  if (!under(clip, x, y, m) || m != 1) return 255;
  for (const Raster& s : sheets) {
    uint8_t v = 0;
    if (under(s, x, y, v) && v != 255) return v;
  }
  return 255;
}

std::string grey_table() {
  std::vector<std::string> lines;
  for (int i = 0; i < 256; ++i) {
    int v = i == 254 ? 1000 : i * 1000 / 255;
    char line[32];
    std::snprintf(line, sizeof line, "%3d%5d%5d%5d", i, v, v, v);
    lines.push_back(line);
  }
  return vorn::test::crlf(lines);
}

// The result as the GIS sees it: north-west corner, cell size, cells.
struct Result {
  double west = 0, north = 0, cell_width = 0, cell_height = 0;
  int32_t rows = 0, columns = 0;
  std::vector<uint8_t> cells;
};

Result read_tiff(const std::string& path) {
  Result out;
  GDALAllRegister();
  std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> tif(
      static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly)),
      [](GDALDataset* d) { GDALClose(d); });
  if (!tif) {
    ADD_FAILURE() << "GDAL cannot open " << path;
    return out;
  }
  double gt[6];
  EXPECT_EQ(tif->GetGeoTransform(gt), CE_None);
  out = {gt[0], gt[3], gt[1], -gt[5], tif->GetRasterYSize(), tif->GetRasterXSize(), {}};
  EXPECT_STREQ(tif->GetSpatialRef()->GetAuthorityCode(nullptr), "26915");
  GDALRasterBand* band = tif->GetRasterBand(1);
  EXPECT_NE(band->GetColorTable(), nullptr);
  if (band->GetColorTable() != nullptr) {
    EXPECT_EQ(band->GetColorTable()->GetColorEntry(254)->c1, 255);
    EXPECT_EQ(band->GetColorTable()->GetColorEntry(128)->c1, 128);
  }
  int has_nodata = 0;
  EXPECT_EQ(band->GetNoDataValue(&has_nodata), 255);
  out.cells.resize(static_cast<size_t>(out.columns) * out.rows);
  EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, out.columns, out.rows, out.cells.data(), out.columns,
                           out.rows, GDT_Byte, 0, 0, nullptr),
            CE_None);
  return out;
}

Result read_result_vorn(const std::string& path) {
  const Raster r = read_vorn(path);
  Result out{r.west_edge(), r.north_edge(), r.cell_width, r.cell_height, r.rows, r.columns, {}};
  out.cells.assign(r.cells.data(), r.cells.data() + r.cell_count());
  return out;
}

class KelpanRequest : public ::testing::TestWithParam<const char*> {};

TEST_P(KelpanRequest, MosaicAndClipGiveTheSheetsInsideTheBoundary) {
  const Request request = read_request(GetParam());
  ASSERT_GT(request.sheets, 1);
  ASSERT_FALSE(request.result.empty());
  Layout at;
  at.columns = static_cast<int>(std::ceil(std::sqrt(request.sheets)));
  at.rows = (request.sheets + at.columns - 1) / at.columns;
  if (request.boundary_frame) {
    // Inside the boundary's frame, away from its edges.
    at.west = std::floor((*request.boundary_frame)[2]) + 100;
    at.north = std::floor((*request.boundary_frame)[0]) - 100;
  }

  vorn::test::TempDir dir;
  // The engine's own directory, with its colour table, beside the work directory.
  vorn::test::make_dirs(dir / "host/color");
  vorn::test::make_dirs(dir / "work");
  std::filesystem::copy_file(vorn::test::built_program("vorn7/vorn.exe"), dir / "host/vorn.exe");
  ::chmod((dir / "host/vorn.exe").c_str(), 0755);
  for (const char* module : {"vorn-gdal.so", "vorn-proj.so", "vorn-shape.so"}) {
    std::filesystem::copy_file(vorn::test::built_program(std::string("vorn7/") + module),
                               dir / (std::string("host/") + module));
  }
  vorn::test::write_file(dir / "host/color/bw256.clr", grey_table());
  std::vector<Raster> sheets;
  for (int i = 1; i <= request.sheets; ++i) {
    sheets.push_back(sheet(i, at));
    write_vorn(dir / ("work/t$" + std::to_string(i) + ".vrn"), sheets.back());
  }
  const Raster clip_source = boundary(request, at);
  write_vorn(dir / "work/tmp$rast.vrn", clip_source);
  vorn::test::write_file(dir / "work/vorndoq2.vrc", request.second);
  vorn::test::write_file(dir / "work/vorndoq3.vrc", request.third);

  auto second = vorn::test::run_process({dir / "host/vorn.exe", "vorndoq2.vrc"}, dir / "work");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  // t$1 became the base, which the tool removes in its clean-up.
  EXPECT_FALSE(vorn::test::file_exists(dir / "work/t$1.vrn"));
  EXPECT_TRUE(vorn::test::file_exists(dir / "work/basefile.vrn"));
  auto third = vorn::test::run_process({dir / "host/vorn.exe", "vorndoq3.vrc"}, dir / "work");
  ASSERT_EQ(third.exit_code, 0) << third.err;
  EXPECT_FALSE(vorn::test::file_exists(dir / "work/tmp$rast.vrn"));
  EXPECT_FALSE(vorn::test::file_exists(dir / "work/tmp$clip.VRN"));

  const Result got = request.tiff.empty() ? read_result_vorn(dir / ("work/" + request.result))
                                          : read_tiff(dir / ("work/" + request.tiff));
  // Union of the sheets on sheet 1's lattice (the half-cell shifts of sheets
  // 3 and 7 never reach past the east edge).
  EXPECT_DOUBLE_EQ(got.west, at.west);
  EXPECT_DOUBLE_EQ(got.north, at.north);
  EXPECT_DOUBLE_EQ(got.cell_width, kTileCell);
  EXPECT_DOUBLE_EQ(got.cell_height, kTileCell);
  EXPECT_EQ(got.columns, static_cast<int32_t>(at.width() / kTileCell));
  EXPECT_EQ(got.rows, static_cast<int32_t>(at.height() / kTileCell));
  int mismatches = 0, data = 0;
  for (int32_t i = 0; i < got.rows; ++i)
    for (int32_t j = 0; j < got.columns; ++j) {
      const uint8_t want = expected_at(got.west + (j + 0.5) * kTileCell,
                                       got.north - (i + 0.5) * kTileCell, sheets, clip_source);
      const uint8_t cell = got.cells[static_cast<size_t>(i) * got.columns + j];
      if (want != 255) ++data;
      if (want != cell && ++mismatches <= 5)
        ADD_FAILURE() << "cell " << i << "," << j << ": " << int(cell) << " instead of "
                      << int(want);
    }
  EXPECT_EQ(mismatches, 0);
  // The clip kept a real part of the mosaic, and cut some away.
  EXPECT_GT(data * 10, got.rows * got.columns);
  EXPECT_LT(data, got.rows * got.columns);
}

// Thirty-six sheets in four batches, the result a VORN raster; two sheets,
// the boundary's size-check head block and the TIFF export.
INSTANTIATE_TEST_SUITE_P(Golden, KelpanRequest,
                         ::testing::Values("thirty_quarter_quads", "slivers_clip_buffer_tiff"));

}  // namespace
}  // namespace vorn::host
