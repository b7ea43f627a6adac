#pragma once
// Orthophoto quarter quads in the fixed-record layout: a header file of four
// records, each `columns` characters long, and an image file of the same four
// records followed by `rows` records of `columns` 8-bit grey samples.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sampledata/ground_frame.hpp"

namespace vorn::sample {

struct DoqHeader {
  std::string quad_name;  // free text, up to 38 characters
  std::string quadrant;   // "NE", "NW", "SE", "SW"
  int rows = 0;
  int columns = 0;  // also the record length; at least 500
  Frame frame;
  // Centre of the north-west pixel, metres in the frame.
  double first_x = 0;
  double first_y = 0;
  double pixel_size = 1.0;
  // Latitude, longitude of the quarter quad's corners (NW, NE, SW, SE), degrees.
  std::array<double, 8> corners{};
};

// The four header records as one string of 4 * columns characters.
std::string doq_header_records(const DoqHeader& h);

// A real number in the fixed-record D-exponent form, right-aligned in 24
// characters: 482345.0 gives "   0.482345000000000D+06".
std::string d_exponent_field(double value);

void write_doq_header(const std::string& path, const DoqHeader& h);
// `samples` holds rows * columns values, the northern row first.
void write_doq_image(const std::string& path, const DoqHeader& h,
                     const std::vector<uint8_t>& samples);

// Datum codes of the layout.
constexpr int doq_datum_nad27 = 1;
constexpr int doq_datum_nad83 = 4;

}  // namespace vorn::sample
