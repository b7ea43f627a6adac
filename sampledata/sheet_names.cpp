/*
 * Translates between grid rows and columns, geographic cells and the names that sheets and photo
 * quads go by. Rows count southward from 49.5 degrees north and columns eastward from 97.375
 * degrees west. Adding 4 to the row and 5 to the column lines them up with whole-degree blocks,
 * eight cells to a side; the naming code and the state catalogue both rely on these offsets. Zones
 * are read back from the longitude digits of a name.
 */
#include "sampledata/sheet_names.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vorn::sample {

namespace {

// Names are built with snprintf: the sums of short strings trip a false
// overlap warning of the compiler's optimiser.
std::string grid_number(int row, int column) {
  char buf[16];
  // Row 3, column 10 gives 0310. Columns must stay below 100 or they would run into the row
  // digits.
  std::snprintf(buf, sizeof buf, "%04d", row * 100 + column);
  return buf;
}

}  // namespace

GeoCell grid_cell(int row, int column) {
  GeoCell c;
  c.north = 49.5 - row * grid_cell_deg;
  c.south = 49.5 - (row + 1) * grid_cell_deg;
  c.west = -97.375 + column * grid_cell_deg;
  c.east = -97.25 + column * grid_cell_deg;
  return c;
}

std::string doq_base_name(int row, int column) {
  // Row 1, column 1 falls in block 49, 97 as cell 5 * 8 + 6 + 1 = 47, giving O4909747. Cells run
  // from 1 to 64, west to east, starting with the northern row.
  int block_lat = 49 - (row + 4) / 8;
  int block_lon = 97 - (column + 5) / 8;
  int cell = ((row + 4) % 8) * 8 + (column + 5) % 8 + 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "O%02d0%02d%02d", block_lat, block_lon, cell);
  return buf;
}

std::string quarter_code(Quarter q) {
  switch (q) {
    case Quarter::ne:
      return "NE";
    case Quarter::nw:
      return "NW";
    case Quarter::se:
      return "SE";
    case Quarter::sw:
      return "SW";
  }
  return "";
}

GeoCell quarter_cell(const GeoCell& quad, Quarter q) {
  double mid_lat = (quad.south + quad.north) / 2, mid_lon = (quad.west + quad.east) / 2;
  GeoCell c = quad;
  // A northern quarter keeps the quad's north edge and takes the middle as its south edge; an
  // eastern quarter likewise keeps the east edge.
  bool north = q == Quarter::ne || q == Quarter::nw;
  bool east = q == Quarter::ne || q == Quarter::se;
  (north ? c.south : c.north) = mid_lat;
  (east ? c.west : c.east) = mid_lon;
  return c;
}

namespace {
int zone_of_longitude_digits(const std::string& name) {
  if (name.size() < 6) throw std::invalid_argument("sheet name too short: " + name);
  int lon = std::stoi(name.substr(3, 3));
  // The digits name the block's eastern edge, so 095 covers 95 to 96 degrees west and lies in zone
  // 15, while 096 lies in zone 14. Text that does not start with a number makes stoi throw
  // invalid_argument as well.
  return lon > 95 ? 14 : lon > 89 ? 15 : 16;
}
}  // namespace

int doq_zone(const std::string& base_name) { return zone_of_longitude_digits(base_name); }
int national_sheet_zone(const std::string& name) { return zone_of_longitude_digits(name); }

std::string national_sheet_name(const GeoCell& cell) {
  // Keeps an edge that rounding left just below a whole degree from falling into the neighbouring
  // block. A south edge of 46 and an east edge of -95.875 give row A and column 7 + 1, hence
  // O46095A8.
  constexpr double eps = 1e-9;
  int block_lat = static_cast<int>(std::floor(cell.south + eps));
  int block_lon = static_cast<int>(std::floor(-cell.east + eps));
  int row = static_cast<int>(std::lround((cell.south - block_lat) / grid_cell_deg));
  int column = static_cast<int>(std::lround((-cell.east - block_lon) / grid_cell_deg)) + 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "O%02d%03d%c%d", block_lat, block_lon, 'A' + row, column);
  return buf;
}

std::string scale_name(Scale scale) {
  switch (scale) {
    case Scale::k24:
      return "024K";
    case Scale::k100:
      return "100K";
    case Scale::k250:
      return "250K";
  }
  return "";
}

double scale_cell_size(Scale scale) {
  switch (scale) {
    case Scale::k24:
      // Ground metres per dot at 250 dots per inch: 24000 * 0.0254 / 250 = 2.4384.
      return 24000 * 0.0254 / 250;
    case Scale::k100:
      return 100000 * 0.0254 / 250;
    case Scale::k250:
      return 250000 * 0.0254 / 250;
  }
  return 0;
}

std::string state_sheet_path(Scale scale, const std::string& number) {
  char digit = scale == Scale::k24 ? '3' : scale == Scale::k100 ? '2' : '1';
  char buf[64];
  std::snprintf(buf, sizeof buf, "q%s/q%s/drgncim%c.tif", scale_name(scale).c_str(), number.c_str(),
                digit);
  return buf;
}

std::vector<StateSheet> state_catalogue(Scale scale) {
  int row0 = 1, row_step = 1, col0 = 1, col_step = 1, row_end = grid_rows, col_end = grid_columns;
  if (scale == Scale::k100) {
    // Visits one grid cell per sheet, whose number then stands for the sheet. Four rows make half
    // a degree and eight columns a whole one: row 3 yields 49 to 49.5 north, row 7 yields 48.5 to
    // 49.
    row0 = 3, row_step = 4, col0 = 2, col_step = 8, row_end = 52, col_end = 72;
  } else if (scale == Scale::k250) {
    // Eight rows and sixteen columns span one degree by two. Column 10 yields 98 to 96 degrees
    // west, and column 26 the next sheet east.
    row0 = 3, row_step = 8, col0 = 10, col_step = 16, row_end = 52, col_end = 72;
  }
  std::vector<StateSheet> out;
  for (int r = row0; r <= row_end; r += row_step) {
    for (int c = col0; c <= col_end; c += col_step) {
      // The block the grid cell lies in, by the sheet code's rules.
      double lat0 = 49 - (r + 4) / 8;
      double lon0 = -(97 - (c + 5) / 8);
      int letter = 7 - (r + 4) % 8;  // 0 = A, the southern row of the block
      int digit = 8 - (c + 5) % 8;   // 1 = the eastern column
      StateSheet s;
      s.number = grid_number(r, c);
      if (scale == Scale::k24) {
        // The edges are listed south, north, west, east. For row 1, column 1 the letter index and
        // digit are both 2, which gives the same cell as grid_cell(1, 1).
        s.cell = {lat0 + letter * grid_cell_deg, lat0 + (letter + 1) * grid_cell_deg,
                  lon0 - digit * grid_cell_deg, lon0 - (digit - 1) * grid_cell_deg};
      } else if (scale == Scale::k100) {
        bool north_half = letter >= 4;
        s.cell = {lat0 + (north_half ? 0.5 : 0.0), lat0 + (north_half ? 1.0 : 0.5), lon0 - 1, lon0};
      } else {
        s.cell = {lat0, lat0 + 1, lon0 - 2, lon0};
      }
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace vorn::sample
