// Times the engine's raster operations on a large raster and reports cells
// per second and the peak resident memory of each (the engine's memory limit,
// VORN_ENGINE_MEMORY_MB, default 160, applies as in a run). The raster side
// comes from VORN_BENCH_SIZE (default 4000; the full-size case is 20000).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/commands/proj_command.hpp"
#include "host/engine.hpp"
#include "host/io/color_table.hpp"
#include "host/io/exports.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/ops/zone_change.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/memory_limit.hpp"

namespace {

using vorn::host::Raster;

// Text that is not a number reads as 0 and ends up at 16, and 50000 is cut to 32767. The lower
// limit also leaves BM_window something to keep, as it cuts cells off all four sides.
int32_t bench_side() {
  const char* text = std::getenv("VORN_BENCH_SIZE");
  long side = text != nullptr ? std::strtol(text, nullptr, 10) : 4000;
  return static_cast<int32_t>(side < 16 ? 16 : side > 32767 ? 32767 : side);
}

// A photo-like raster: a smooth ramp with a band of offsite cells.
const Raster& source() {
  // Built on the first call and then shared by the benchmarks, which the library may call several
  // times each while it looks for an iteration count. Keep it unchanged: a benchmark that needs
  // other cells works on its own copy.
  static const Raster r = [] {
    int32_t n = bench_side();
    Raster s = vorn::host::make_raster(n, n, 500001, 5000001 - 2.0, 2, 2);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        s.at(i, j) = (j % 97 == 0) ? 255 : static_cast<uint8_t>((i + j) % 250);
    return s;
  }();
  return r;
}

// The peak resident memory since the last reset_peak(), in kB (VmHWM).
double peak_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The number starts after the six characters of "VmHWM:"; strtod skips the blanks before it and
  // stops at the unit behind it.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  // Used when the status file has no such line. On Linux ru_maxrss is in kilobytes as well, so the
  // callers need no conversion.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

// Starts a new peak at the present resident size, so each benchmark reports
// its own.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Call it after the timing loop, when the iteration count is final and the peak covers all
// iterations. `cells` counts input cells, not those of the result, so operations that change the
// raster's size still compare by the same measure. The product is formed in 64 bits: a side of
// 20000 already gives 400 million cells per iteration.
void finish(benchmark::State& state, size_t cells) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cells));
  state.counters["peak_MB"] = peak_kb() / 1024.0;
  state.counters["cells"] = static_cast<double>(cells);
}

// Each benchmark starts with its inputs made and the memory peak reset.
#define BENCH_START() (vorn::release_mapped_pages(), reset_peak())

void BM_window(benchmark::State& state) {
  const Raster& s = source();
  // Has to come after source() and other preparations, or the memory used to build the inputs
  // would count towards the peak.
  BENCH_START();
  for (auto _ : state) {
    // The cells are 2 units wide, so 10 units take five cells off each side.
    Raster r =
        vorn::host::window_xy(s, s.top_y - 10, s.bottom_y + 10, s.left_x + 10, s.right_x - 10);
    // Without this the compiler could treat the unused result as dead and drop work that is to be
    // timed.
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_resc_nearest(benchmark::State& state) {
  const Raster& s = source();
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::rescale(s, 0.5, 0.5, vorn::host::Resampling::nearest);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

// Uses the same arguments as the nearest-neighbour benchmark, so the difference between the two is
// the cost of the resampling.
void BM_resc_bilinear(benchmark::State& state) {
  const Raster& s = source();
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::rescale(s, 0.5, 0.5, vorn::host::Resampling::bilinear);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_stretch(benchmark::State& state) {
  const Raster& s = source();
  BENCH_START();
  for (auto _ : state) {
    // The bounds 0 to 254 leave out 255, the value source() gives to offsite cells.
    Raster r = vorn::host::stretch(s, 0, 254);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_align(benchmark::State& state) {
  const Raster& s = source();
  // The offset of 1 is half a cell of 2, so the two grids do not coincide in either direction.
  Raster base = vorn::host::make_raster(4, 4, s.left_x + 1, s.top_y + 1, 2, 2);
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::align_to(base, s);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_mosaic(benchmark::State& state) {
  const Raster& s = source();
  Raster shifted = s;
  // The integer division keeps the shift a whole number of cells, so both rasters lie on one grid
  // and overlap by about half. With 4000 columns the shift is 2000 cells, or 4000 units.
  double dx = s.cell_width * (s.columns / 2);
  // Both edges move together, because the column count and the cell width stay the same.
  shifted.left_x += dx;
  shifted.right_x += dx;
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::mosaic({&s, &shifted});
    benchmark::DoNotOptimize(r.cells.data());
  }
  // Both inputs count in full, including the cells where they overlap.
  finish(state, 2 * s.cell_count());
}

void BM_fill(benchmark::State& state) {
  const Raster& s = source();
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::fill_gaps(s, 5);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_clip(benchmark::State& state) {
  const Raster& s = source();
  Raster mask = s;
  // Even values become 1 and odd ones 255, so offsite cells stay 255. On the ramp the values
  // alternate from cell to cell, which makes a checkerboard without long runs of equal cells.
  for (auto& v : mask.cells) v = v % 2 == 0 ? 1 : 255;
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::clip(s, mask, 1);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_buffer(benchmark::State& state) {
  const Raster& s = source();
  // A polygon-like mask: one disc of data in an offsite field.
  Raster mask = s;
  int32_t n = s.rows;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      long long di = i - n / 2, dj = j - n / 2;
      // The disc is centred on the raster and has a radius of a third of the side, since n * n / 9
      // is the square of n / 3. With 4000 rows that is about 1333 cells around (2000, 2000).
      mask.at(i, j) = di * di + dj * dj < static_cast<long long>(n) * n / 9 ? 1 : 255;
    }
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::buffer(mask, 6, 15);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

void BM_proj(benchmark::State& state) {
  const Raster& s = source();
  BENCH_START();
  for (auto _ : state) {
    Raster r = vorn::host::change_zone(s, 15, 14);
    benchmark::DoNotOptimize(r.cells.data());
  }
  finish(state, s.cell_count());
}

// The export as the engine writes it (cells copied into the file on several
// threads) and with every cell handed to GDAL.
void export_geotiff(benchmark::State& state, vorn::host::CellWrites way) {
  const Raster& s = source();
  vorn::host::ColorTable colors{};
  // A grey ramp: entry 200 becomes (200, 200, 200).
  for (size_t v = 0; v < colors.size(); ++v)
    colors[v] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
  BENCH_START();
  // Each iteration writes to the same BENCH.TIF in the working directory, so that directory must
  // be writable and two runs at once should not share it.
  for (auto _ : state) vorn::host::export_geotiff(s, colors, "BENCH.TIF", way);
  finish(state, s.cell_count());
}
// BENCHMARK needs a function that takes only the state, so each way of writing has its own
// wrapper.
void BM_export_geotiff(benchmark::State& state) {
  export_geotiff(state, vorn::host::CellWrites::copied);
}
void BM_export_geotiff_through_gdal(benchmark::State& state) {
  export_geotiff(state, vorn::host::CellWrites::through_gdal);
}

}  // namespace

// Real time makes the rates follow the wall clock. By default the library goes by the main
// thread's CPU time, which would miss work done on other threads, as in the copied export.
BENCHMARK(BM_window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_resc_nearest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_resc_bilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_stretch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_align)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_mosaic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_clip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_buffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_proj)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_export_geotiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_export_geotiff_through_gdal)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // The limit comes before anything large is allocated: source() builds its raster on its first
  // call from a benchmark, not at program start.
  vorn::host::limit_engine_memory(vorn::host::engine_memory_limit());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
