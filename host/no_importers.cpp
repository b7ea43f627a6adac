// Built only while the importers are absent from this tree.
#include "host/import_commands.hpp"

namespace vorn::host {

void register_import_commands() {}

}  // namespace vorn::host
