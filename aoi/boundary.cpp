#include "aoi/boundary.hpp"

#include <string>

#include "aoi/prj_datum.hpp"
#include "common/frame.hpp"
#include "common/host_driver.hpp"
#include "platform/checked.hpp"
#include "platform/file.hpp"

namespace vorn {

namespace {

constexpr const char* kConversionScript = "vorn.vrc";

// PARK.DXF gives PARK.DGT.
std::string dgt_name_for(const std::string& name) {
  return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + "DGT";
}

void run_conversion(RunState& state, const char* import_type, const std::string& prompt,
                    const std::string& source) {
  // Before anything is deleted or run: the host would take the shapes as
  // lying on the result's datum.
  refuse_boundary_on_other_datum(state, source);
  state.dgt_name = dgt_name_for(source);
  delete_file(state.dgt_name);
  open_script(state, kConversionScript);
  script_line(state, "Command: imp");
  script_line(state, "VORN7 file type: 2");
  script_line(state, std::string("Import file type: ") + import_type);
  script_line(state, prompt + source);
  script_line(state, "DGT file: " + state.dgt_name);
  close_script(state);
  run_host(state, kConversionScript);
  read_dgt_extent(state);
}

}  // namespace

void read_boundary(RunState& state) {
  switch (state.boundary_kind) {
    case BoundaryKind::dgt:
      read_dgt_extent(state);
      break;
    case BoundaryKind::dxf:
      convert_dxf_boundary(state);
      break;
    case BoundaryKind::shape:
      convert_shape_boundary(state);
      break;
    case BoundaryKind::none:
      break;
  }
}

void load_boundary(RunState& state) {
  read_boundary(state);
  if (state.buffer_on) grow_extent_by_buffer(state);
}

void convert_dxf_boundary(RunState& state) {
  run_conversion(state, "3", "DXF file: ", state.dxf_name);
  if (state.profile.keeps_converted_dgt) return;
  // The DGT made here is removed; a clip rasterises the boundary later on,
  // after the clean-up, so the bytes are kept for that.
  if (state.clip_requested) state.boundary_dgt_bytes = read_whole_file(state.dgt_name);
  delete_file(state.dgt_name);
}

void convert_shape_boundary(RunState& state) {
  run_conversion(state, "6", "SHAPE file: ", state.shp_name);
}

void grow_extent_by_buffer(RunState& state) {
  const int32_t b = state.buffer_width;
  AoiExtent& a = state.aoi_extent;
  a.x_min = checked_sub(a.x_min, b);
  a.y_min = checked_sub(a.y_min, b);
  a.x_max = checked_add(a.x_max, b);
  a.y_max = checked_add(a.y_max, b);
}

}  // namespace vorn
