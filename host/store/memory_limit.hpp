#pragma once
// The memory the engine holds itself to.
#include <cstddef>

namespace vorn::host {

// Megabytes of memory the engine aims to stay within, unless
// VORN_ENGINE_MEMORY_MB says otherwise. Large rasters live in mapped scratch
// files whose pages are given back whenever the process grows past it; the
// small ones on the heap are dropped between commands beyond it (least
// recently used first, unchanged ones first) and read again when needed.
inline constexpr size_t kDefaultMemoryMb = 160;
// GDAL's own block cache, within the figure above.
inline constexpr long long kGdalCacheBytes = 32LL << 20;

// The limit in bytes, from VORN_ENGINE_MEMORY_MB or the default.
size_t engine_memory_limit();
// Holds the process to `bytes` from now on, GDAL's cache included.
void limit_engine_memory(size_t bytes);

}  // namespace vorn::host
