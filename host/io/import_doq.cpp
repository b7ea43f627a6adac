#include "host/io/import_doq.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/io/import_datum.hpp"
#include "host/script/answers.hpp"
#include "host/store/coordinates.hpp"
#include "host/store/parallel.hpp"
#include "host/store/workspace.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"

namespace vorn::host {

namespace {

constexpr int kHeaderRecords = 4;
constexpr long long kShortestRecord = 336;  // the last header field ends at character 336
constexpr int kDatumNad27 = 1;
constexpr int kDatumWgs72 = 2;
constexpr int kDatumWgs84 = 3;  // taken as NAD83, as the TIFF import does
constexpr int kDatumNad83 = 4;
constexpr int kProjectionUtm = 1;
constexpr int kBandGrey = 1;  // black and white
constexpr int kUnitsFeet = 1;
constexpr int kUnitsMetres = 2;
constexpr double kMetresPerUsFoot = 1200.0 / 3937.0;
constexpr std::string_view kKeywordHeader = "BEGIN_USGS_DOQ_HEADER";
constexpr uint8_t kWhite = 255;  // also the offsite value
constexpr uint8_t kNearWhite = 254;

// A field of a header record by its first and last character (1-based).
struct Field {
  int record;
  int first;
  int last;
  const char* name;
};

constexpr Field kRows{1, 145, 150, "number of rows"};
constexpr Field kColumns{1, 151, 156, "number of columns"};
constexpr Field kBandType{1, 157, 159, "band type"};
constexpr Field kDatumCode{1, 168, 169, "datum code"};
constexpr Field kProjectionCode{1, 196, 198, "projection code"};
constexpr Field kZone{1, 199, 204, "UTM zone"};
constexpr Field kUnits{1, 205, 207, "ground units code"};
constexpr Field kEasting{3, 289, 312, "easting of pixel (1,1)"};
constexpr Field kNorthing{3, 313, 336, "northing of pixel (1,1)"};
constexpr Field kPixelWidth{4, 60, 71, "pixel width"};
constexpr Field kPixelHeight{4, 72, 83, "pixel height"};

class Header {
 public:
  // Fields padded with NUL bytes read as if padded with blanks.
  Header(std::string bytes, long long record_length, std::string name)
      : bytes_(std::move(bytes)), record_length_(record_length), name_(std::move(name)) {
    std::replace(bytes_.begin(), bytes_.end(), '\0', ' ');
  }

  bool blank(const Field& f) const { return trimmed(text(f)).empty(); }

  std::string_view text(const Field& f) const {
    const size_t start = static_cast<size_t>((f.record - 1) * record_length_ + f.first - 1);
    return std::string_view(bytes_).substr(start, static_cast<size_t>(f.last - f.first + 1));
  }
  long long integer(const Field& f) const {
    try {
      return parse_integer(text(f), f.name);
    } catch (const CommandError& e) {
      throw CommandError("DOQ " + name_ + ": header " + e.what());
    }
  }
  double real(const Field& f) const {
    try {
      return parse_real(text(f), f.name);
    } catch (const CommandError& e) {
      throw CommandError("DOQ " + name_ + ": header " + e.what());
    }
  }

 private:
  std::string bytes_;
  long long record_length_;
  std::string name_;
};

// Pieces of the image read at a time by the scan for white.
constexpr size_t kScanPiece = size_t{256} << 10;

// True when the `count` bytes of `file` from `offset` hold white. Read through
// the file, not the raster's mapping: the scan's pages stay out of the process,
// so they cost no release at the memory limit (the commands after the import
// map what they read themselves).
bool holds_white(File& file, long long offset, size_t count) {
  std::vector<uint8_t> piece(std::min(kScanPiece, count));
  file.seek(offset);
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(piece.size(), count - done);
    file.read_exact(piece.data(), n);
    if (std::memchr(piece.data(), kWhite, n) != nullptr) return true;
    done += n;
  }
  return false;
}

// Every DOQ pixel is data, saturated white (roofs, sand, snow) included: 255
// is the offsite value, so white becomes 254, one grey level down. The cells
// (the image in `file` from `offset`) are copied out of the file only when the
// image holds white at all.
void keep_white_apart_from_offsite(Raster& raster, File& file, long long offset) {
  const auto width = static_cast<size_t>(raster.columns);
  if (!holds_white(file, offset, raster.cells.size())) return;
  // The copy and the change in one pass, each cell written once.
  const uint8_t* cells = std::as_const(raster.cells).data();
  CellStore changed;
  changed.resize_for_overwrite(raster.cells.size());
  for_row_writes(changed, raster.rows, width, [&](int32_t first, int32_t end, uint8_t* rows) {
    std::replace_copy(cells + static_cast<size_t>(first) * width,
                      cells + static_cast<size_t>(end) * width, rows, kWhite, kNearWhite);
  });
  raster.cells.swap(changed);
}

Raster read_image(File& file, const std::string& name, Datum wanted) {
  const long long size = file.size();
  std::string first(static_cast<size_t>(std::min<long long>(size, kColumns.last)), '\0');
  file.read_exact(first.data(), first.size());
  if (std::string_view(first).substr(0, kKeywordHeader.size()) == kKeywordHeader) {
    throw CommandError("DOQ " + name + ": keyword-header DOQs (" + std::string(kKeywordHeader) +
                       ") are not supported");
  }
  if (size < kColumns.last) {
    throw CommandError("DOQ " + name + " is too short (" + std::to_string(size) +
                       " bytes) to hold a header");
  }
  const Header probe(first, size, name);
  const long long rows = probe.integer(kRows);
  const long long columns = probe.integer(kColumns);
  if (rows <= 0 || columns <= 0) {
    throw CommandError("DOQ " + name + ": header gives " + std::to_string(rows) + " rows and " +
                       std::to_string(columns) + " columns");
  }
  if (columns < kShortestRecord) {
    throw CommandError("DOQ " + name + ": header records of " + std::to_string(columns) +
                       " bytes cannot hold the header fields");
  }
  const long long needed = (kHeaderRecords + rows) * columns;
  if (size < needed) {
    throw CommandError("DOQ " + name + " holds " + std::to_string(size) + " bytes; its header (" +
                       std::to_string(rows) + " rows of " + std::to_string(columns) +
                       " samples) needs " + std::to_string(needed));
  }
  std::string records(static_cast<size_t>(kHeaderRecords * columns), '\0');
  file.seek(0);
  file.read_exact(records.data(), records.size());
  const Header header(std::move(records), columns, name);

  const long long band_type = header.blank(kBandType) ? kBandGrey : header.integer(kBandType);
  if (band_type != kBandGrey) {
    throw CommandError("DOQ " + name + ": band type " + std::to_string(band_type) +
                       " is not supported (the import takes black-and-white images, band type 1)");
  }
  const long long datum_code = header.integer(kDatumCode);
  if (datum_code == kDatumWgs72) {
    throw CommandError("DOQ " + name + ": datum code 2 (WGS 72) is not supported");
  }
  if (datum_code != kDatumNad27 && datum_code != kDatumNad83 && datum_code != kDatumWgs84) {
    throw CommandError("DOQ " + name + ": datum code " + std::to_string(datum_code) +
                       " is neither 1 (NAD27), 3 (WGS 84) nor 4 (NAD83)");
  }
  const long long units = header.blank(kUnits) ? kUnitsMetres : header.integer(kUnits);
  if (units != kUnitsMetres && units != kUnitsFeet) {
    throw CommandError("DOQ " + name + ": ground units code " + std::to_string(units) +
                       " is neither 1 (US survey feet) nor 2 (metres)");
  }
  // Coordinates and pixel sizes in US survey feet are converted to metres.
  const double to_metres = units == kUnitsFeet ? kMetresPerUsFoot : 1.0;
  const long long projection = header.integer(kProjectionCode);
  if (projection != kProjectionUtm) {
    throw CommandError("DOQ " + name + ": projection code " + std::to_string(projection) +
                       " is not 1 (UTM)");
  }
  const long long zone = header.integer(kZone);
  if (zone < 1 || zone > 60) {
    throw CommandError("DOQ " + name + ": UTM zone " + std::to_string(zone) + " is out of range");
  }
  const double easting = header.real(kEasting) * to_metres;
  const double northing = header.real(kNorthing) * to_metres;
  const double pixel_width = header.real(kPixelWidth) * to_metres;
  const double pixel_height = header.real(kPixelHeight) * to_metres;
  check_coordinate(easting, "DOQ " + name, "header easting");
  check_coordinate(northing, "DOQ " + name, "header northing");
  check_coordinate(pixel_width, "DOQ " + name, "header pixel width");
  check_coordinate(pixel_height, "DOQ " + name, "header pixel height");
  if (!(pixel_width > 0) || !(pixel_height > 0)) {
    throw CommandError("DOQ " + name + ": pixel size " + std::to_string(pixel_width) + " by " +
                       std::to_string(pixel_height) + " is not positive");
  }

  // Pixel (1,1)'s coordinates are those of the centre of the north-west pixel.
  Raster raster = make_raster_header(static_cast<int32_t>(rows), static_cast<int32_t>(columns),
                                     easting, northing, pixel_width, pixel_height);
  raster.zone = static_cast<int16_t>(zone);
  raster.datum = datum_code == kDatumNad27 ? Datum::nad27 : Datum::nad83;
  raster.description = name;
  // The image's rows are the raster's cells as they stand: read from the
  // file where they lie.
  const auto image = static_cast<size_t>(kHeaderRecords * columns);
  raster.cells = CellStore::of_file(name, image, raster.cell_count());
  if (raster.cells.size() != raster.cell_count())
    throw RuntimeError(kDiskReadError, "the image ends before its last row");
  keep_white_apart_from_offsite(raster, file, static_cast<long long>(image));
  move_to_datum(raster, wanted);
  return raster;
}

}  // namespace

Raster read_doq(std::string_view dos_name, Datum wanted) {
  const std::string name(dos_name);
  auto file = File::try_open(dos_name, File::Mode::read);
  if (!file) throw CommandError("DOQ image " + name + " not found");
  try {
    return read_image(*file, name, wanted);
  } catch (const RuntimeError& e) {
    throw CommandError("DOQ image " + name + " cannot be read: " + e.reason());
  }
}

void import_doq(CommandContext& ctx) {
  const std::string drive =
      trimmed(ctx.dialogue.ask("Enter CDROM drive letter, (CR if no CDROM): "));
  std::string doq_name = trimmed(ctx.dialogue.ask("Doq File Name: "));
  const std::string vorn_name = trimmed(ctx.dialogue.ask("New VORN file: "));
  const long long datum = parse_integer(ctx.dialogue.ask("Datum (83 or 27): "), "datum");
  if (datum != 27 && datum != 83) {
    throw CommandError("datum " + std::to_string(datum) + " is neither 83 nor 27");
  }
  if (!drive.empty()) {
    // A drive letter names the CD the image is on when its name gives none.
    if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
      throw CommandError("\"" + drive + "\" is not a drive letter");
    }
    if (doq_name.size() < 2 || doq_name[1] != ':') doq_name = drive + ":" + doq_name;
  }
  if (doq_name.empty()) throw CommandError("no DOQ file named");
  if (vorn_name.empty()) throw CommandError("no VORN file named");
  Raster raster = read_doq(doq_name, datum == 83 ? Datum::nad83 : Datum::nad27);
  ctx.workspace.put(vorn_name, std::move(raster));
}

}  // namespace vorn::host
