/*
 * Turns the comma field list of a header edit into optional values and applies them to a raster,
 * now or once its cells are made. The text passes through split_head_arguments and
 * parse_head_fields into a HeaderEdit, where an unset value means no change. apply_header_edit
 * builds the new header beside the old one, settles the cell size, and then lets apply_shift_rules
 * compare the two headers for a change of datum or northing form. edited_waiting wraps a deferred
 * raster so that the same edit shows in its header, its windows and the raster made whole.
 */
#include "host/ops/header_edit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "geodesy/constants.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/script/answers.hpp"
#include "host/script/command.hpp"
#include "host/store/vorn_file.hpp"

namespace vorn::host {

namespace {

// The message for too many fields and the indices 0 to 9 in parse_head_fields repeat this number,
// so they change together.
constexpr size_t kFieldCount = 10;
// Each alternate is written to one decimal: a shift is recognised to 0.05 m.
constexpr double kShiftTolerance = 0.05 + 1e-6;

// The extra 1e-6 in the tolerance lets a difference of 0.05 pass although it is not exact in
// binary.
bool near(double a, double b) { return std::fabs(a - b) <= kShiftTolerance; }

// Blanks and tabs only: a description keeps any other byte it ends with.
std::string trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Reads the datum and northing form from the move between two finished headers. With the numbers
// of the header file, dy = -4,699,788 and dx = -15 match s = -4,700,000 plus the forward shift, so
// a NAD27 raster in full northings becomes NAD83 in shortened ones.
void apply_shift_rules(const Raster& before, Raster& after) {
  double dy = after.top_y - before.top_y;
  double dx = after.left_x - before.left_x;
  // Opposite edges may each be rounded by 0.05 m, so their moves may differ by twice the
  // tolerance.
  bool translation = std::fabs((after.bottom_y - before.bottom_y) - dy) <= 2 * kShiftTolerance &&
                     std::fabs((after.right_x - before.right_x) - dx) <= 2 * kShiftTolerance;
  if (!translation) return;
  using geodesy::datum_shift_east, geodesy::datum_shift_north;
  const double shortening = geodesy::shortened_northing_offset;
  for (double s : {0.0, -shortening, shortening}) {
    bool forward = near(dy, s + datum_shift_north) && near(dx, datum_shift_east);
    bool reverse = near(dy, s - datum_shift_north) && near(dx, -datum_shift_east);
    bool plain = near(dy, s) && near(dx, 0);
    if (!forward && !reverse && !plain) continue;
    // A shift that does not start from the raster's present datum leaves the datum alone, but the
    // northing form is still decided by s below.
    if (forward && before.datum == Datum::nad27) after.datum = Datum::nad83;
    if (reverse && before.datum == Datum::nad83) after.datum = Datum::nad27;
    if (s < 0 && !before.short_northings) after.short_northings = true;
    if (s > 0 && before.short_northings) after.short_northings = false;
    return;
  }
}

}  // namespace

void split_head_arguments(std::string_view arguments, std::string& name, std::string& fields) {
  std::string_view a = arguments;
  while (!a.empty() && (a.front() == ' ' || a.front() == ',')) a.remove_prefix(1);
  size_t end = 0;
  while (end < a.size() && a[end] != ' ' && a[end] != ',' && a[end] != '\t') ++end;
  name = std::string(a.substr(0, end));
  a.remove_prefix(end);
  size_t blanks = 0;
  while (blanks < a.size() && (a[blanks] == ' ' || a[blanks] == '\t')) ++blanks;
  // After blanks a comma is kept, since it marks an empty first field: "t$1.vrn ,5" gives the
  // fields ",5". Without blanks the comma is only the separator, so "t$1.vrn,1,1" gives "1,1".
  if (blanks > 0) {
    a.remove_prefix(blanks);
  } else if (!a.empty() && a.front() == ',') {
    a.remove_prefix(1);
  }
  fields = trim_blanks(a);
}

HeaderEdit parse_head_fields(std::string_view text) {
  HeaderEdit edit;
  if (trim_blanks(text).empty()) return edit;
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    fields.push_back(trim_blanks(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    // The text after the last comma is a field too, even when empty. "1,1,,,,,,,255" has eight
    // commas and so nine fields, with 255 at index 8.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() > kFieldCount)
    throw CommandError("the field list has " + std::to_string(fields.size()) +
                       " fields, at most 10 are known");
  // Fields left off the end become empty ones, so the fixed indices below exist for a short list
  // too.
  fields.resize(kFieldCount);
  auto integer = [&](size_t k, const char* what, long long lo,
                     long long hi) -> std::optional<long long> {
    if (fields[k].empty()) return std::nullopt;
    return parse_integer(fields[k], what, lo, hi);
  };
  auto real = [&](size_t k, const char* what) -> std::optional<double> {
    if (fields[k].empty()) return std::nullopt;
    return parse_real(fields[k], what);
  };
  edit.first_row = integer(0, "first row", -32768, 32767);
  edit.first_column = integer(1, "first column", -32768, 32767);
  edit.top_y = real(2, "alternate first row");
  edit.bottom_y = real(3, "alternate last row");
  edit.left_x = real(4, "alternate first column");
  edit.right_x = real(5, "alternate last column");
  edit.cell_area = real(6, "cell area");
  // An empty field means no change, so this form cannot blank out a description.
  if (!fields[7].empty()) edit.description = fields[7];
  edit.offsite = integer(8, "offsite value", 0, 255);
  edit.map_code = integer(9, "map code", -32768, 32767);
  return edit;
}

void apply_header_edit(Raster& raster, const HeaderEdit& edit) {
  // Work on a copy of the header alone; the raster changes only at the end.
  // The cells stay as they are: so does the outline they were made from
  // (it is used only while the lattice is the one it was made on).
  // Shared, not moved: an edit that fails must leave it with the raster.
  Raster r = header_with_outline(raster);
  if (edit.first_row) {
    // The last row number must fit 16 bits as well: with 100 rows, 32668 is the highest first row
    // accepted.
    if (*edit.first_row + r.rows - 1 > 32767)
      throw CommandError("first row " + std::to_string(*edit.first_row) + " puts the last row " +
                         "beyond 32767");
    r.first_row = static_cast<int16_t>(*edit.first_row);
  }
  if (edit.first_column) {
    if (*edit.first_column + r.columns - 1 > 32767)
      throw CommandError("first column " + std::to_string(*edit.first_column) +
                         " puts the last column beyond 32767");
    r.first_column = static_cast<int16_t>(*edit.first_column);
  }
  if (edit.cell_area) {
    // Written as a negated test so that NaN is refused too.
    if (!(*edit.cell_area > 0)) throw CommandError("the cell area must be positive");
    double side = std::sqrt(*edit.cell_area);
    r.cell_width = side;
    r.cell_height = side;
    // The north-west centre stays and the far edges move: an area of 900 gives a side of 30, so
    // 101 rows from 3000 end at 0. Alternates given in the same edit then replace these edges.
    r.bottom_y = r.top_y - (r.rows - 1) * side;
    r.right_x = r.left_x + (r.columns - 1) * side;
  }
  if (edit.top_y) r.top_y = *edit.top_y;
  if (edit.bottom_y) r.bottom_y = *edit.bottom_y;
  if (edit.left_x) r.left_x = *edit.left_x;
  if (edit.right_x) r.right_x = *edit.right_x;
  // A move of all four alternates by one vector, to the rounding of
  // one-decimal numbers, moves the raster and keeps its cell size.
  bool moved_alike =
      edit.top_y && edit.bottom_y && edit.left_x && edit.right_x &&
      std::fabs((r.bottom_y - raster.bottom_y) - (r.top_y - raster.top_y)) <= 2 * kShiftTolerance &&
      std::fabs((r.right_x - raster.right_x) - (r.left_x - raster.left_x)) <= 2 * kShiftTolerance;
  // Without this, rounding would leak into the cell size: a last row 0.1 m off over 101 rows would
  // turn 30 m cells into 30.001 m ones. When an area is given too, the four alternates decide the
  // size instead.
  if (moved_alike && !edit.cell_area) {
    r.bottom_y = r.top_y - (r.rows - 1) * r.cell_height;
    r.right_x = r.left_x + (r.columns - 1) * r.cell_width;
  }
  if (r.rows > 1) {
    if (!(r.top_y > r.bottom_y))
      throw CommandError("the alternate first row must lie north of the alternate last row");
    r.cell_height = (r.top_y - r.bottom_y) / (r.rows - 1);
  } else {
    // A single row has one centre, so a differing last row is dropped and the cell height stays as
    // it was.
    r.bottom_y = r.top_y;
  }
  if (r.columns > 1) {
    if (!(r.right_x > r.left_x))
      throw CommandError("the alternate last column must lie east of the alternate first column");
    r.cell_width = (r.right_x - r.left_x) / (r.columns - 1);
  } else {
    r.right_x = r.left_x;
  }
  // A longer description is cut, not refused.
  if (edit.description) r.description = edit.description->substr(0, kVornDescriptionSize);
  if (edit.offsite) r.offsite = static_cast<uint8_t>(*edit.offsite);
  if (edit.map_code) r.map_code = static_cast<int16_t>(*edit.map_code);
  // Must follow the edge corrections above, as it compares final edges, and precede the move into
  // raster, which still holds the old header.
  apply_shift_rules(raster, r);
  r.cells = std::move(raster.cells);
  raster = std::move(r);
}

DeferredRaster edited_waiting(const DeferredRaster& waiting, const Raster& before,
                              const Raster& edited, const HeaderEdit& edit) {
  // Both functions below share this copy, so they do not depend on the caller's object staying
  // alive.
  auto inner = std::make_shared<const DeferredRaster>(waiting);
  DeferredRaster out;
  out.header = edited;
  // Made whole, the raster is the one made and then edited.
  out.whole = [inner, edit] {
    Raster r = inner->whole();
    apply_header_edit(r, edit);
    return r;
  };
  out.window = [inner, edited, old_offsite = before.offsite](CellRange rows, CellRange columns) {
    Raster cells = inner->window(rows, columns);
    Raster r = derived_header(edited, rows, columns);
    // The filling below indexes by the edited header's size, so a window of another size must stop
    // here.
    if (cells.cells.size() != r.cell_count())
      throw std::logic_error("a window of waiting cells of another size");
    r.cells = std::move(cells.cells);
    if (r.offsite == old_offsite) return r;
    // The cells beyond the raster are the offsite value of the raster windowed.
    const auto width = static_cast<size_t>(r.columns);
    // c0 and c1 bound the window columns that lie on the raster. A window 10 wide starting at
    // column -2 over a raster of 5 columns gives 2 and 7, so columns 0-1 and 7-9 are refilled. The
    // lower limit c0 keeps c1 from falling below it when the window misses the raster.
    const int64_t c0 = std::clamp<int64_t>(-columns.first, 0, r.columns);
    const int64_t c1 = std::clamp<int64_t>(edited.columns - columns.first, c0, r.columns);
    for (int32_t i = 0; i < r.rows; ++i) {
      uint8_t* row = r.cells.data() + static_cast<size_t>(i) * width;
      const int64_t si = rows.first + i;
      if (si < 0 || si >= edited.rows) {
        std::memset(row, r.offsite, width);
        continue;
      }
      std::memset(row, r.offsite, static_cast<size_t>(c0));
      std::memset(row + c1, r.offsite, width - static_cast<size_t>(c1));
    }
    return r;
  };
  return out;
}

}  // namespace vorn::host
