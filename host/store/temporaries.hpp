#pragma once
// The engine's temporary files: a file is written under its name + ".$$$"
// and renamed when complete, so that a result appears under its name only
// whole. A name with an extension of its own before ".$$$" (OUT.TIF.$$$) is
// one no DOS file has, which is how a later run knows them.
#include <string>
#include <string_view>

#include "platform/stale_temporaries.hpp"

namespace vorn::host {

std::string temporary_name(std::string_view dos_name);
// Removes a temporary of a failed write, if there is one; never throws.
void discard_temporary(std::string_view dos_name) noexcept;

}  // namespace vorn::host
