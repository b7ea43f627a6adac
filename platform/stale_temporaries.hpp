#pragma once
// The engine writes a file under its name + ".$$$" and renames it when
// complete. A name with an extension of its own before ".$$$" (OUT.TIF.$$$)
// is one no DOS file has, so whatever is left under such a name is the half
// of a write that a killed run never finished.
#include <string>

namespace vorn {

// "<name>.<ext>.$$$", with or without GDAL's ".aux.xml" after it.
bool is_stale_temporary(const std::string& file_name);
// Removes every such file in `dir`; returns how many. Never throws.
int remove_stale_temporaries(const std::string& dir) noexcept;

}  // namespace vorn
