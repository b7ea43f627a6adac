#include "kelpan/doq_header.hpp"

#include <algorithm>
#include <array>

#include "common/format.hpp"
#include "common/frame.hpp"
#include "common/text.hpp"
#include "geodesy/geodesy.hpp"
#include "kelpan/quad_grid.hpp"
#include "platform/checked.hpp"
#include "platform/file.hpp"

namespace vorn::kelpan {

namespace {

// Each record is read as two pieces of this length; characters beyond the
// first 400 of a record are skipped.
constexpr size_t kPieceLength = 200;
constexpr long long kPiecesLength = 2 * kPieceLength;
constexpr int kRecords = 4;
constexpr int16_t kTargetZone = 15;

// Reads the header as a text stream: a piece stops early at a line end (which
// it leaves unread) or at the end of the file; skipped characters include
// line ends. Skipping moves the position, bounded by the file's end, so a
// huge record length neither hangs nor reads past the file.
class HeaderStream {
 public:
  explicit HeaderStream(std::string_view path)
      : file_(File::open(path, File::Mode::read)), size_(file_.size()) {}

  std::string piece() {
    std::string text;
    while (text.size() < kPieceLength) {
      int c = peek();
      if (c < 0 || c == '\r' || c == '\n') break;
      text += static_cast<char>(c);
      ++position_;
    }
    return text;
  }

  void skip(long long count) {
    if (count > 0) position_ = std::min(size_, position_ + count);
  }

  void close() { file_.close(); }

 private:
  int peek() {
    if (position_ >= size_) return -1;
    if (position_ < window_start_ || position_ >= window_start_ + window_length_) {
      file_.seek(position_);
      window_start_ = position_;
      window_length_ = static_cast<long long>(file_.read_some(window_.data(), window_.size()));
      if (window_length_ == 0) {
        size_ = position_;  // the file ended earlier than its size said
        return -1;
      }
    }
    return static_cast<unsigned char>(window_[static_cast<size_t>(position_ - window_start_)]);
  }

  File file_;
  long long size_;
  long long position_ = 0;
  std::array<char, 4096> window_{};
  long long window_start_ = 0;
  long long window_length_ = 0;
};

struct Record {
  std::string first;   // characters 1 to 200
  std::string second;  // characters 201 to 400
};

// Characters [first, last] (1-based) of a piece, as far as they exist.
std::string_view field(const std::string& piece, size_t first, size_t last) {
  if (first > piece.size()) return {};
  return std::string_view(piece).substr(first - 1, last - first + 1);
}

void report_header_error(KelpanState& state, const std::string& path) {
  Console& c = state.console;
  c.line();
  c.line("Warning: ****** Header Record Error ******");
  c.line("File Name: " + path);
  c.line("Bad Field: " + state.header_error_field);
  c.line("The quarter quad will be skipped");
  c.line();
  c.write("Press the ENTER key to continue...");
  c.wait_enter();
}

}  // namespace

std::optional<std::string> locate_doq_file(const KelpanState& state, std::string_view name) {
  for (const Text61* dir : {&state.data_dir, &state.doqfirst_dir, &state.doqsrc_dir}) {
    const Path60 path(dir->str() + "\\" + std::string(name));
    if (file_exists(path)) return path.str();
  }
  return std::nullopt;
}

std::optional<DoqHeader> read_doq_header(KelpanState& state, std::string_view name) {
  state.header_error = false;
  state.header_error_field.clear();
  std::optional<std::string> path = locate_doq_file(state, name);
  if (!path) return std::nullopt;
  state.console.line("Reading File: " + *path);

  std::array<Record, kRecords> records;
  {
    HeaderStream stream(*path);
    records[0].first = stream.piece();
    records[0].second = stream.piece();
    // The record length is the image's column count.
    const int32_t record_length =
        header_integer(state, field(records[0].first, 151, 156), "columns (record 1, 151-156)");
    stream.skip(static_cast<long long>(record_length) - kPiecesLength);
    for (int r = 1; r < kRecords; ++r) {
      records[r].first = stream.piece();
      records[r].second = stream.piece();
      stream.skip(static_cast<long long>(record_length) - kPiecesLength);
    }
    stream.close();
  }

  const Record& first = records[0];
  DoqHeader h;
  h.rows = header_integer(state, field(first.first, 145, 150), "rows (record 1, 145-150)");
  h.columns = header_integer(state, field(first.first, 151, 156), "columns (record 1, 151-156)");
  header_integer(state, field(first.first, 168, 169), "code (record 1, 168-169)");
  for (size_t start = 8; start <= 176; start += 24) {
    const std::string where = "corner (record 1, " + std::to_string(200 + start) + "-" +
                              std::to_string(200 + start + 23) + ")";
    header_real(state, field(first.second, start, start + 23), where);
  }
  h.first_pixel_x =
      header_real(state, field(records[2].second, 89, 112), "easting (record 3, 289-312)");
  h.first_pixel_y =
      header_real(state, field(records[2].second, 113, 136), "northing (record 3, 313-336)");
  // An image without rows or columns is a damaged header, not a quarter quad.
  if (!state.header_error && (h.rows <= 0 || h.columns <= 0)) {
    state.header_error = true;
    state.header_error_field = "rows or columns not above 0";
  }

  if (state.header_error) {
    report_header_error(state, *path);
    return std::nullopt;
  }

  const int16_t zone = utm_zone_of_name(state, *path);
  if (zone != kTargetZone) {
    double easting = h.first_pixel_x;
    double northing = h.first_pixel_y;
    change_utm_zone(zone, kTargetZone, easting, northing);
    h.first_pixel_x = checked_narrow<int32_t>(round_half_even(easting));
    h.first_pixel_y = checked_narrow<int32_t>(round_half_even(northing));
  }
  h.box = {h.first_pixel_x, checked_sub(h.first_pixel_y, h.rows),
           checked_add(h.first_pixel_x, h.columns), h.first_pixel_y};
  return h;
}

void reread_sheet_box(KelpanState& state, std::string_view name) {
  if (std::optional<DoqHeader> h = read_doq_header(state, name)) set_sheet_box(state, h->box);
}

}  // namespace vorn::kelpan
