// The shapefile reader without GDAL against GDAL's: on any input it either
// declines (GDAL then reads the file) or gives exactly the rings and
// coordinate system GDAL gives. A difference aborts, so that libFuzzer keeps
// the input.
#include "host/io/shapefile_read.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fuzz/support.hpp"
#include "host/io/import_vector.hpp"
#include "host/script/command.hpp"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 4);
  fuzz::write_file("PARK.SHP", parts[0]);
  fuzz::write_file("PARK.SHX", parts[1]);
  fuzz::write_file("PARK.DBF", parts[2]);
  if (!parts[3].empty()) fuzz::write_file("PARK.PRJ", parts[3]);
  const auto direct = host::read_plain_shapefile("PARK.SHP");
  if (!direct) return 0;
  std::ostringstream notes;
  host::VectorPolygons gdal;
  try {
    gdal = host::read_vector_polygons("PARK.SHP", "shapefile", host::ClosedLines::ignored, notes);
  } catch (const host::CommandError& e) {
    std::fprintf(stderr, "read without GDAL, but GDAL refuses it: %s\n", e.what());
    std::abort();
  }
  if (!host::same_polygons(*direct, gdal) || !notes.str().empty()) {
    std::fprintf(stderr, "read without GDAL differently from GDAL\n");
    std::abort();
  }
  return 0;
}
