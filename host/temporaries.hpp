#pragma once
// The engine's temporary files: a file is written under its name + ".$$$"
// and renamed when complete, so that a result appears under its name only
// whole. A name with an extension of its own before ".$$$" (OUT.TIF.$$$) is
// one no DOS file has, which is how a later run knows them.
#include <string>
#include <string_view>

namespace vorn::host {

std::string temporary_name(std::string_view dos_name);
// Removes a temporary of a failed write, if there is one; never throws.
void discard_temporary(std::string_view dos_name) noexcept;
// Removes the temporaries (and GDAL's .aux.xml beside them) that a killed
// run left in the host directory `dir`; returns how many.
int remove_stale_temporaries(const std::string& dir);

}  // namespace vorn::host
