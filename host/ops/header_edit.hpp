#pragma once
// Header edits (head and HEAD). An edit sets some of the header values and
// leaves the others; it never touches the cells.
//
// The one-line form is "head <name> <fields>", the name separated from the
// fields by blanks or by a single comma, the fields separated by commas, an
// empty field leaving its value unchanged:
//   1 first row number        6 alternate last column (easting, centre)
//   2 first column number     7 cell area (square metres: square cells)
//   3 alternate first row     8 description
//   4 alternate last row      9 offsite value (0-255)
//   5 alternate first column 10 map code (a number kept with the raster)
// "head,t$1.vrn 1,1,,,,,,,255" thus numbers rows and columns from 1 and
// makes 255 the offsite value.
//
// Coordinates: the alternates are the centres of the first and last rows
// and columns; the cell size follows from them (a cell area applies first),
// except that an edit moving all four by one vector (to 0.05 m each) moves
// the raster whole: its first centres as given, its cell size kept.
//
// Datum and northing form, decided from how the edit moves the raster when
// it moves all four alternates by one vector (dx east, dy north, each to
// 0.05 m, the precision of one-decimal numbers):
//   dy = +212 + s, dx = -15 on a NAD27 raster: it is now on NAD83;
//   dy = -212 + s, dx = +15 on a NAD83 raster: it is now on NAD27;
//   dy = s, dx = 0: datum unchanged;
// where s is 0, -4,700,000 (full northings become shortened ones) or
// +4,700,000 (shortened become full). Any other edit keeps datum and form.
#include <optional>
#include <string>
#include <string_view>

#include "host/store/raster.hpp"
#include "host/store/workspace.hpp"

namespace vorn::host {

struct HeaderEdit {
  std::optional<long long> first_row;
  std::optional<long long> first_column;
  std::optional<double> top_y;
  std::optional<double> bottom_y;
  std::optional<double> left_x;
  std::optional<double> right_x;
  std::optional<double> cell_area;
  std::optional<std::string> description;
  std::optional<long long> offsite;
  std::optional<long long> map_code;
};

// The comma field list (up to ten fields).
HeaderEdit parse_head_fields(std::string_view fields);
// Splits the one-line arguments into the raster name and its field list.
void split_head_arguments(std::string_view arguments, std::string& name, std::string& fields);
// Checks the whole edit, then applies it; throws CommandError and leaves the
// raster unchanged when any value is unusable.
void apply_header_edit(Raster& raster, const HeaderEdit& edit);

// The edit of a result whose cells wait, the cells still waiting: an edit
// changes no cell of the raster, so they are the ones `waiting` makes; a
// window takes the edited header, and its cells beyond the raster the
// edited offsite value. `edited` is the waiting header with the edit applied.
DeferredRaster edited_waiting(const DeferredRaster& waiting, const Raster& before,
                              const Raster& edited, const HeaderEdit& edit);

}  // namespace vorn::host
