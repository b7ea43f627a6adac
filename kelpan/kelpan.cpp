#include "kelpan/kelpan.hpp"

#include <memory>

#include "common/entry.hpp"
#include "kelpan/kelpan_state.hpp"
#include "kelpan/pipeline.hpp"

namespace vorn::kelpan {

int run_kelpan(const std::vector<std::string>& args, Console& console, std::ostream& err) {
  // The fixed lists are large; they live on the heap, not the stack.
  auto state = std::make_unique<KelpanState>(console);
  return run_tool(*state, err, [&] { run_pipeline(*state, args); });
}

}  // namespace vorn::kelpan
