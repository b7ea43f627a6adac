#pragma once
// The DOQ quarter-quad header reader: finds the header in the three data
// places, reads its four fixed-length records, validates its numeric fields
// and derives the quarter quad's extent in UTM zone 15 metres.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelpan/kelpan_state.hpp"

namespace vorn::kelpan {

// The first of data_dir, doqfirst_dir and doqsrc_dir (each + "\" + name)
// holding the file; the path is cut to 60 characters.
std::optional<std::string> locate_doq_file(const KelpanState& state, std::string_view name);

// A quarter quad's header: the image's size in cells (1 m), its first pixel
// in zone 15 whole metres, and the box they span.
struct DoqHeader {
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t first_pixel_x = 0;
  int32_t first_pixel_y = 0;
  WholeBox box;
};

// Reads the header of a quarter quad (e.g. "O4909747.NEH"). Nothing means
// skip it: in none of the three places (silently), or a bad field, which is
// reported and waits for Enter. Sets header_error and header_error_field.
std::optional<DoqHeader> read_doq_header(KelpanState& state, std::string_view name);
// The box of a quarter quad already selected into sheet_box; a header that no
// longer reads leaves sheet_box as it was.
void reread_sheet_box(KelpanState& state, std::string_view name);

// Removes leading and trailing blanks (spaces and NUL bytes).
void trim_blanks(std::string& text);
// A trimmed whole number; sets header_error (and gives 0) when it does not
// read, the first such field described by `what` in header_error_field.
int32_t header_integer(KelpanState& state, std::string_view field, std::string_view what = "field");
// A trimmed real, plain or with a "D" exponent (0.482345000000000D+06),
// rounded to the nearest integer, halves to even; sets header_error (and
// gives 0) when a part does not read or the value does not fit.
int32_t header_real(KelpanState& state, std::string_view field, std::string_view what = "field");

}  // namespace vorn::kelpan
