#pragma once
// Boundary input: the DGT extent with its label rules, DXF and SHAPE
// conversion through the host, and the buffer widening.
#include "common/run_state.hpp"

namespace vorn {

// By boundary_kind: read or convert, then grow by the buffer when buffer_on.
void load_boundary(RunState& state);
// By boundary_kind: read or convert only, leaving the extent unbuffered.
void read_boundary(RunState& state);
void read_dgt_extent(RunState& state);
void convert_dxf_boundary(RunState& state);
void convert_shape_boundary(RunState& state);
// 32-bit, overflow-checked.
void grow_extent_by_buffer(RunState& state);

}  // namespace vorn
