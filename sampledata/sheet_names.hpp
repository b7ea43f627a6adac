#pragma once
// Names and geographic cells of the sheets the sample data holds: orthophoto
// quarter quads of the state's quad grid, national topographic sheets and the
// state's topographic sheets at three scales.
#include <string>
#include <vector>

namespace vorn::sample {

// A geographic cell in degrees (north positive, east positive: west is negative).
struct GeoCell {
  double south = 0;
  double north = 0;
  double west = 0;
  double east = 0;
};

// The state's quad grid: 48 rows from north to south, 63 columns from west to
// east, 7.5-minute cells from 49.375 N, 97.25 W.
constexpr int grid_rows = 48;
constexpr int grid_columns = 63;
constexpr double grid_cell_deg = 0.125;
GeoCell grid_cell(int row, int column);

// Eight-character orthophoto base name of the quad in `row`, `column`
// ("O4609664"): the block's south-east corner and the block cell 01 to 64.
std::string doq_base_name(int row, int column);

enum class Quarter { ne, nw, se, sw };
constexpr Quarter all_quarters[] = {Quarter::ne, Quarter::nw, Quarter::se, Quarter::sw};
// "NE", "NW", "SE", "SW".
std::string quarter_code(Quarter q);
GeoCell quarter_cell(const GeoCell& quad, Quarter q);

// UTM zone of an orthophoto by the longitude digits of its base name:
// 14 above 95, 15 above 89, else 16.
int doq_zone(const std::string& base_name);

// National sheet name of a 7.5-minute cell ("O46096A1"): block latitude (south
// edge), three-digit block longitude (east edge, degrees west), the row letter
// counted from the south and the column digit counted from the east.
std::string national_sheet_name(const GeoCell& cell);
// Zone of a national sheet by its longitude digits, as for orthophotos.
int national_sheet_zone(const std::string& name);

// The state's own sheets.
enum class Scale { k24, k100, k250 };
struct StateSheet {
  std::string number;  // four digits, "0105"
  GeoCell cell;
};
// Every sheet of the scale in catalogue order.
std::vector<StateSheet> state_catalogue(Scale scale);
// "024K", "100K", "250K".
std::string scale_name(Scale scale);
// Ground size of a cell of the scale's sheets, metres (denominator * 0.0254 / 250).
double scale_cell_size(Scale scale);
// Relative path of the sheet's file under a root: q024K/q0105/drgncim3.tif.
std::string state_sheet_path(Scale scale, const std::string& number);

}  // namespace vorn::sample
