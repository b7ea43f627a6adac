#pragma once
// Finding the sheets of the chosen scale that meet the area and whose files
// are present, and the import block of each kept sheet.
#include <string>
#include <string_view>

#include "tashen/tashen_state.hpp"

namespace vorn::tashen {

// root + "\q" + scale_name + "\q" + number + "\drgncim" + scale_digit, the
// sheet file path without its ".tif"; the root is used as given.
std::string sheet_file_base(const TashenState& state, std::string_view root,
                            std::string_view number);
std::string sheet_file_path(const TashenState& state, std::string_view root,
                            std::string_view number);

// Walks the catalogue of scale_name: every sheet that meets aoi_extent is
// written on the console and kept when its file is found under drgfirst_dir or
// else drgsrc_dir; otherwise "File Not Found: " + the drgsrc_dir path.
void select_drg_sheets(TashenState& state);

// The import block of sheets 1 to sheet_count into t$1.vrn onwards, each from
// drgfirst_dir when its file is there now, else from drgsrc_dir.
void write_drg_imports(TashenState& state);

}  // namespace vorn::tashen
