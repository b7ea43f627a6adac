#pragma once
// The datum a boundary's .prj file names, read from its WKT text (OGC and
// ESRI forms) with the engine's rules, so that a boundary on another datum
// than the result is refused before the host converts it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/run_state.hpp"

namespace vorn {

// 27 (NAD27) or 83 (NAD83, WGS 84 counting as NAD83) for WKT text; nullopt
// when the text names no datum this can tell (the engine decides those).
std::optional<int16_t> datum_of_prj(std::string_view wkt);

// The .prj of the same base name beside `boundary` (PARK.SHP gives PARK.PRJ,
// found without regard to case); nullopt when there is none or it cannot be read.
std::optional<std::string> prj_beside(std::string_view boundary);

// Stops the run when a .prj beside `boundary` names another datum than
// state.result_datum (27 or 83; 0 checks nothing).
void refuse_boundary_on_other_datum(RunState& state, std::string_view boundary);

}  // namespace vorn
