/*
 * Queues host commands that correct the finished output raster. Each correction reads the raster's
 * header afresh, computes new values from it and appends script lines; the header itself is not
 * changed here. The coordinate corrections share one head block and differ only in the values they
 * put in it, while the column correction windows the raster into a temporary that takes over the
 * output's name.
 */
#include "morvik/corrections.hpp"

#include <string>
#include <string_view>

#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "geodesy/constants.hpp"
#include "hostblocks/blocks.hpp"
#include "hostblocks/size_check.hpp"
#include "platform/checked.hpp"

namespace vorn::morvik {

namespace {

// fatal_message must not return, because the header is dereferenced right after it.
RasterHeader output_header(MorvikState& state, std::string_view fatal_text) {
  std::optional<RasterHeader> header = read_raster_header(state.output_name);
  if (!header) fatal_message(state, fatal_text);
  require_usable_coordinates(state, *header, state.output_name.str(), fatal_text);
  return *header;
}

void write_head_block(MorvikState& state, const HeadValues& v) {
  script_line(state, "Command: head");
  script_line(state, "File: " + state.output_name);
  script_line(state, "First row = 1 : 1");
  script_line(state, "First column = 1 : 1");
  script_line(state, "Alternate first row =      : " + fixed(v.first_row_y, 9, 1));
  script_line(state, "Alternate last row =       : " + fixed(v.last_row_y, 9, 1));
  script_line(state, "Alternate first column =   : " + fixed(v.first_column_x, 8, 1));
  script_line(state, "Alternate last column =    : " + fixed(v.last_column_x, 8, 1));
  script_line(state, "Cell area:");
  script_line(state, "Description:");
  script_line(state, "Offsite:");
}

}  // namespace

HeadValues datum83_values(const RasterHeader& h) {
  using geodesy::datum_shift_east, geodesy::datum_shift_north;
  return {h.top_y + datum_shift_north, h.bottom_y + datum_shift_north, h.left_x + datum_shift_east,
          h.right_x + datum_shift_east};
}

// The offset comes off the northings only; eastings change only through the datum shift.
HeadValues shift_values(const RasterHeader& h, bool datum83) {
  HeadValues v = datum83 ? datum83_values(h) : HeadValues{h.top_y, h.bottom_y, h.left_x, h.right_x};
  v.first_row_y -= geodesy::shortened_northing_offset;
  v.last_row_y -= geodesy::shortened_northing_offset;
  return v;
}

void DATUM83(MorvikState& state) {
  state.console.line();
  state.console.line("Changing Datum of image to NAD83...");
  write_head_block(state, datum83_values(output_header(state, "Fatal Error in DATUM83")));
}

void shift_image(MorvikState& state) {
  state.console.line();
  state.console.line("Shifting of image...");
  RasterHeader header = output_header(state, "Fatal Error in DATUM83");
  write_head_block(state, shift_values(header, state.datum == 83));
}

void trim_odd_column(MorvikState& state) {
  RasterHeader h = output_header(state, "Fatal Error in dealing with odd numbber of columns");
  // The difference is one less than the column count, hence the inverted test. Columns 1 to 100
  // give 99, an even count, and nothing is done; 1 to 101 give 100, and the window ends at column
  // 100.
  int16_t d = checked_sub<int16_t>(h.last_column, h.first_column);
  if (d % 2 != 0) return;
  script_line(state, "Command: wind");
  script_line(state, "Window VORN or DGT file: E");
  script_line(state, "Old file: " + state.output_name);
  script_line(state, "Use Row/column or X/Y coordinates: R");
  script_line(state, "First row: " + int_field(h.first_row));
  script_line(state, "Last row: " + int_field(h.last_row));
  script_line(state, "First column: " + int_field(h.first_column));
  script_line(state, "Last column: " + int_field(checked_sub<int16_t>(h.last_column, 1)));
  script_line(state, "New file: tmp$$win");
  script_line(state, "Description:");
  // Must follow the window command, which still reads the old file; afterwards the trimmed raster
  // carries the output name.
  erase_and_rename(state, state.output_name, "tmp$$win.vrn");
}

}  // namespace vorn::morvik
