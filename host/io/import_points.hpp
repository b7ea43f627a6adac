#pragma once
// Point data files: text lines with the easting, northing and an optional ID
// in fixed columns, imported as a DGT line file.
#include <string>
#include <string_view>

#include "host/io/dgt_file.hpp"
#include "host/script/command.hpp"

namespace vorn::host {

struct ColumnRange {
  int first = 0;  // 1-based, inclusive; 0 for none
  int last = 0;
};

struct PointLayout {
  bool lines = true;  // consecutive points of one ID form a line; else each point stands alone
  ColumnRange x;
  ColumnRange y;
  ColumnRange id;  // first 0: no ID, every point has ID 0
};

// The DGT file of the points: one line record per run of points sharing an ID
// (per point when `lines` is off), labelled by that ID, no label record; the
// header box is the points' bounding box. Throws CommandError for a missing
// file, a line too short for the columns, a field that is not a number, or a
// file without points.
DgtFile read_point_file(std::string_view dos_name, const PointLayout& layout);

// imp, file type 2, import type 5.
void import_points(CommandContext& ctx);

}  // namespace vorn::host
