#pragma once
// The run state every tool shares with the library: the values the shared
// Parts read and write. Each tool's own state struct derives from it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "common/tool_profile.hpp"
#include "platform/aside.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"

namespace vorn {

enum class BoundaryKind { none, dgt, dxf, shape };

// Area of interest in UTM zone 15 metres.
struct AoiExtent {
  int32_t x_min = 0;
  int32_t y_min = 0;
  int32_t x_max = 0;
  int32_t y_max = 0;
};

// The current sheet's edges in zone 15 metres (whole metres in KELPAN).
struct SheetBox {
  double west = 0;
  double east = 0;
  double south = 0;
  double north = 0;
};

struct Corner {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  double easting = 0;    // metres
  double northing = 0;   // metres
};

// Corners in the order north-east, north-west, south-west, south-east.
using SheetCorners = std::array<Corner, 4>;

// A name of the result that the run freed for the host, and the file it held.
struct PreviousResultFile {
  std::string name;
  bool kept = false;  // a file was there, moved aside
  AsideFile moved;
};

struct RunState {
  RunState(const ToolProfile& profile, Console& console) : profile(profile), console(console) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
  virtual ~RunState() = default;

  // What the calling tool does differently; it outlives the state.
  const ToolProfile& profile;
  Console& console;

  // Host driver.
  Text61 host_dir;
  std::optional<File> script;

  // Boundary and area of interest.
  BoundaryKind boundary_kind = BoundaryKind::none;
  Text61 dgt_name;
  Text61 dxf_name;
  Text61 shp_name;
  AoiExtent aoi_extent;
  int16_t buffer_width = 0;
  bool buffer_on = false;
  bool clip_requested = false;
  // The datum the boundary must be on, that of the result: 27 or 83; 0 when
  // the run does not say.
  int16_t result_datum = 0;
  // KELPAN's clip with a DXF boundary: the converted DGT, kept in memory for
  // the boundary rasterising after the file itself is deleted.
  std::optional<std::string> boundary_dgt_bytes;

  // Output.
  Text61 output_name;
  char output_type = ' ';
  double cell_size = 0;  // metres; KELPAN's is a whole number
  double width_cells = 0;
  double height_cells = 0;

  // Sheets.
  int16_t sheet_count = 0;
  SheetBox sheet_box;
  SheetCorners sheet_corners{};
  int16_t sheet_zone = 15;

  // The previous result's files while the run makes the new ones.
  std::vector<PreviousResultFile> previous_result;
};

// A fatal stop: unwinds to the entry point, which writes "Press ENTER to
// continue...", waits for Enter and returns 1.
struct FatalStop {};

// An end at once, without the Enter wait.
struct ImmediateExit {
  int code = 1;
};

}  // namespace vorn
