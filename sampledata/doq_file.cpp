/*
 * Lays out the orthophoto header as four blank-padded records with fields at fixed character
 * positions, and writes it alone or in front of the grey samples. Both kinds of file take their
 * header from doq_header_records, so the same DoqHeader gives the same header bytes in each.
 * Nothing separates the records; a reader has to know the record length, which is the column
 * count.
 */
#include "sampledata/doq_file.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vorn::sample {

namespace {

// Puts `text` right-aligned into the 1-based character range first..last.
void put(std::string& record, int first, int last, const std::string& text) {
  // Overwrites in place, so the record keeps its length. "1200" in 145..150 lands on characters
  // 147 to 150 and leaves two blanks before it.
  size_t width = static_cast<size_t>(last - first + 1);
  if (text.size() > width) throw std::logic_error("header field too wide: " + text);
  record.replace(static_cast<size_t>(first - 1) + width - text.size(), text.size(), text);
}

// Does not check a width, so the caller has to cut the text: the name is cut to 38 characters
// because the quadrant starts at 39.
void put_left(std::string& record, int first, const std::string& text) {
  record.replace(static_cast<size_t>(first - 1), text.size(), text);
}

std::string plain(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

std::string d_exponent_field(double value) {
  int exponent = 0;
  double mantissa = 0;
  // Zero has no logarithm, so it keeps mantissa 0 and exponent 0.
  if (value != 0) {
    // Brings the mantissa's size into 0.1 to 1: 482345 has a logarithm of about 5.68, so the
    // exponent is 6 and the mantissa 0.482345.
    exponent = static_cast<int>(std::floor(std::log10(std::abs(value)))) + 1;
    mantissa = value / std::pow(10.0, exponent);
    // Rounding to 15 digits may carry into a whole 1.
    if (std::abs(std::round(mantissa * 1e15)) >= 1e15) {
      ++exponent;
      mantissa /= 10;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15fD%c%02d", mantissa, exponent < 0 ? '-' : '+',
                std::abs(exponent));
  std::string s = buf;
  if (s.size() < 24) s.insert(0, 24 - s.size(), ' ');
  return s;
}

std::string doq_header_records(const DoqHeader& h) {
  // The last field of any record ends at character 399, so this minimum keeps every field inside
  // its record.
  if (h.columns < 500 || h.rows < 1)
    throw std::invalid_argument("an orthophoto needs at least 500 columns and one row");
  auto blank = [&] { return std::string(static_cast<size_t>(h.columns), ' '); };
  std::string r1 = blank(), r2 = blank(), r3 = blank(), r4 = blank();
  put_left(r1, 1, h.quad_name.substr(0, 38));
  put_left(r1, 39, h.quadrant);
  put(r1, 145, 150, std::to_string(h.rows));
  put(r1, 151, 156, std::to_string(h.columns));
  put(r1, 157, 159, "1");  // band type: 8-bit grey
  put(r1, 163, 165, "1");  // band storage
  put(r1, 168, 169,
      std::to_string(h.frame.datum == Datum::nad27 ? doq_datum_nad27 : doq_datum_nad83));
  put(r1, 196, 198, "1");  // projection: UTM
  put(r1, 199, 204, std::to_string(h.frame.zone));
  put(r1, 205, 207, "2");  // ground units: metres
  // Corner value i starts at 208 + 24 * i; the eighth fills 376 to 399.
  for (int i = 0; i < 8; ++i) put(r1, 208 + 24 * i, 231 + 24 * i, d_exponent_field(h.corners[i]));
  put(r3, 289, 312, d_exponent_field(h.first_x));
  put(r3, 313, 336, d_exponent_field(h.first_y));
  put(r4, 60, 71, plain(h.pixel_size, 6));
  put(r4, 72, 83, plain(h.pixel_size, 6));
  return r1 + r2 + r3 + r4;
}

namespace {
std::ofstream open_out(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  return out;
}
void finish(std::ofstream& out, const std::string& path) {
  // Closing first brings out a failed flush, which the destructor would pass over in silence.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}
}  // namespace

void write_doq_header(const std::string& path, const DoqHeader& h) {
  std::ofstream out = open_out(path);
  out << doq_header_records(h);
  finish(out, path);
}

void write_doq_image(const std::string& path, const DoqHeader& h,
                     const std::vector<uint8_t>& samples) {
  // Both factors are widened before multiplying, so a large image does not overflow int.
  if (samples.size() != static_cast<size_t>(h.rows) * static_cast<size_t>(h.columns))
    throw std::invalid_argument("sample count does not match the header");
  std::ofstream out = open_out(path);
  out << doq_header_records(h);
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size()));
  finish(out, path);
}

}  // namespace vorn::sample
