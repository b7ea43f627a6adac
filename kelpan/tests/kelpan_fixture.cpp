/*
 * Builds the inputs of a KELPAN test as byte strings and runs the built program on them in a
 * temporary tree. DOQ headers go from numbers to text fields in doq_fields and from fields to four
 * fixed-width records in doq_header_text, so a case can alter a field between the two calls. Quad
 * boxes come from get_coords, and quarter boxes are cut from those. KelpanTree keeps its state on
 * disk: a case first puts files and plans what the host leaves, then calls run, then reads back
 * the scripts and the run count.
 */
#include "kelpan/tests/kelpan_fixture.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/raster_header.hpp"
#include "geodesy/geodesy.hpp"
#include "kelpan/kelpan_state.hpp"
#include "kelpan/quad_grid.hpp"
#include "platform/console.hpp"
#include "testsupport/recording_host.hpp"

namespace vorn::kelpan::test {

namespace fs = std::filesystem;

namespace {

// Writes `text` right-aligned into characters [first, last] (1-based).
void place(std::string& record, size_t first, size_t last, const std::string& text) {
  // Longer text keeps its first `width` characters and shorter text is padded on the left, so the
  // record never changes length and later columns stay put. "7000" in 145-150 becomes two blanks
  // and four digits, written from offset 144.
  const size_t width = last - first + 1;
  std::string field =
      text.size() >= width ? text.substr(0, width) : std::string(width - text.size(), ' ') + text;
  record.replace(first - 1, width, field);
}

// Copies the value in the machine's own byte order. `bytes` must already reach offset + 8, as
// nothing is appended.
void put_double(std::string& bytes, size_t offset, double value) {
  unsigned char b[8];
  std::memcpy(b, &value, 8);
  for (size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<char>(b[i]);
}

}  // namespace

// The exponent is the digit count, because the mantissa starts right after the point: -5000000 has
// 7 digits and gives -0.500000000000000D+07. Zero counts as one digit and gets D+01.
std::string d_real(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  std::string mantissa = digits;
  mantissa.resize(15, '0');
  std::string exponent = std::to_string(digits.size());
  if (exponent.size() < 2) exponent = "0" + exponent;
  return std::string(negative ? "-" : "") + "0." + mantissa + "D+" + exponent;
}

DoqHeaderFields doq_fields(int32_t rows, int32_t columns, int32_t x, int32_t y) {
  DoqHeaderFields fields;
  fields.rows = std::to_string(rows);
  fields.columns = std::to_string(columns);
  fields.x = d_real(x);
  fields.y = d_real(y);
  // The record is as long as an image line, one character per pixel column; doq_header_text raises
  // it to 400 for narrow images.
  fields.record_length = columns;
  return fields;
}

std::string doq_header_text(const DoqHeaderFields& fields) {
  // 400 characters are enough for the last of the eight reals, which for i = 7 fills 376 to 399.
  const size_t length = static_cast<size_t>(std::max(fields.record_length, 400));
  std::string r1(length, ' '), r2(length, ' '), r3(length, ' '), r4(length, ' ');
  place(r1, 145, 150, fields.rows);
  place(r1, 151, 156, fields.columns);
  place(r1, 168, 169, fields.zone);
  for (size_t i = 0; i < fields.reals.size() && i < 8; ++i)
    place(r1, 208 + 24 * i, 231 + 24 * i, fields.reals[i]);
  place(r3, 289, 312, fields.x);
  place(r3, 313, 336, fields.y);
  // The records are joined without line ends, so a reader finds record 3 by its offset, 2 *
  // length.
  return r1 + r2 + r3 + r4;
}

std::string dgt_text(double west, double south, double east, double north) {
  std::string bytes(128, '\0');
  put_double(bytes, 0, west);
  put_double(bytes, 8, south);
  put_double(bytes, 16, east);
  put_double(bytes, 24, north);
  std::string label(14, '\0');
  label[0] = 1;  // label value 1, n = 0
  return bytes + label;
}

std::string raster_text(int16_t first_row, int16_t last_row, int16_t first_column,
                        int16_t last_column, double top, double bottom, double left, double right) {
  RasterHeader h;
  h.first_row = first_row;
  h.last_row = last_row;
  h.first_column = first_column;
  h.last_column = last_column;
  h.top_y = top;
  h.bottom_y = bottom;
  h.left_x = left;
  h.right_x = right;
  unsigned char block[kRasterHeaderSize] = {};
  encode_raster_header(h, block);
  // The length is passed because the block holds zero bytes, at which a plain C string would end.
  return std::string(reinterpret_cast<const char*>(block), sizeof block);
}

// The south and east edges are recomputed from whole cells, so a remainder is dropped and the
// extent still agrees with the counts: 601 m at 2 m cells gives 300 steps, rows 1 to 301, and a
// bottom 600 m below the top. The counts must fit in int16_t.
std::string consistent_raster(int32_t west, int32_t south, int32_t east, int32_t north,
                              int cell_size) {
  const auto rows = static_cast<int16_t>((north - south) / cell_size);
  const auto columns = static_cast<int16_t>((east - west) / cell_size);
  return raster_text(1, static_cast<int16_t>(1 + rows), 1, static_cast<int16_t>(1 + columns), north,
                     north - rows * cell_size, west, west + columns * cell_size);
}

// The console works on string streams, so the lookup neither reads nor writes the test's own
// terminal. get_coords leaves its result in the state, from where it is rounded to whole metres.
Box quad_box(const std::string& quad_id) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in, false);
  KelpanState state(console);
  get_coords(state, quad_id);
  const QuadEnvelope& e = state.quad_envelope;
  return {static_cast<int32_t>(std::lround(e.least_easting)),
          static_cast<int32_t>(std::lround(e.least_northing)),
          static_cast<int32_t>(std::lround(e.greatest_easting)),
          static_cast<int32_t>(std::lround(e.greatest_northing))};
}

// The margin widens all four sides, so neighbouring quarters overlap by twice the margin. For a
// quad from 0 to 6000 and a margin of 100, the east half runs from 2900 to 6100 and the west half
// from -100 to 3100.
Box quarter_box(const std::string& quad_id, const std::string& quarter, int32_t margin) {
  const Box q = quad_box(quad_id);
  const int32_t mid_x = (q.west + q.east) / 2;
  const int32_t mid_y = (q.south + q.north) / 2;
  const bool north = quarter[0] == 'N';
  const bool east = quarter[1] == 'E';
  return {east ? mid_x - margin : q.west - margin, north ? mid_y - margin : q.south - margin,
          east ? q.east + margin : mid_x + margin, north ? q.north + margin : mid_y + margin};
}

std::string quad_base_name(const std::string& quad_id) {
  return quad_file_base(quad_number(quad_id));
}

KelpanTree::KelpanTree() {
  fs::create_directories(work());
  vorn::test::install_recording_host(host());
}

std::string KelpanTree::work(const std::string& relative) const {
  return root_.path() + "/work" + (relative.empty() ? "" : "/" + relative);
}

std::string KelpanTree::host(const std::string& relative) const {
  return root_.path() + "/host" + (relative.empty() ? "" : "/" + relative);
}

void KelpanTree::put(const std::string& relative, const std::string& contents) const {
  vorn::test::write_file(work(relative), contents);
}

void KelpanTree::put_quarter_quad(const std::string& dir, const std::string& name, const Box& box,
                                  int zone, bool with_image) const {
  // The header locates pixel (1,1), the north-west corner, hence west and north.
  int32_t x = box.west;
  int32_t y = box.north;
  // Only the corner is converted; the row and column counts below still come from the box's zone
  // 15 sides.
  if (zone != 15) {
    double e = box.west, n = box.north;
    change_utm_zone(15, static_cast<int16_t>(zone), e, n);
    x = static_cast<int32_t>(std::lround(e));
    y = static_cast<int32_t>(std::lround(n));
  }
  DoqHeaderFields fields = doq_fields(box.north - box.south, box.east - box.west, x, y);
  fields.zone = std::to_string(zone);
  put(dir + "/" + name, doq_header_text(fields));
  if (with_image) {
    std::string image = name;
    // The image has the header's name with the last letter changed, O4509257.NEH to O4509257.NEC,
    // so `name` must not be empty.
    image.back() = 'C';
    put(dir + "/" + image, "image");
  }
}

void KelpanTree::plan(int run, const std::string& name, const std::string& contents) const {
  vorn::test::plan_host_file(host(), run, name, contents);
}

std::string KelpanTree::recorded_script(int run) const {
  return vorn::test::recorded_script(host(), run);
}

int KelpanTree::host_runs() const { return vorn::test::recorded_host_runs(host()); }

vorn::test::ProcessResult KelpanTree::run(const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env,
                                          const std::string& input) const {
  std::map<std::string, std::string> merged = {
      {"CGIPATH", "../host/DEVICES"}, {"DOQFIRST", ""}, {"DOQSRC", ""}};
  // Assigned after the defaults so that a case's own value replaces them; inserting would keep the
  // default.
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> argv = {vorn::test::built_program("kelpan/kelpan")};
  argv.insert(argv.end(), args.begin(), args.end());
  return vorn::test::run_process(argv, work(), merged, input);
}

}  // namespace vorn::kelpan::test
