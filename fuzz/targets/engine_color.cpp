// The engine's colour table, read by the GeoTIFF and Erdas exports of a small
// raster made by the DGT rasterising.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.hpp"
#include "host/io/dgt_file.hpp"

using namespace vorn;

namespace {

const char* const kScript =
    "Command: raster\r\n"
    "Digitizer file: PARK.DGT\r\n"
    "Cell width: 10\r\n"
    "Polygon or Line/point file: P\r\n"
    "VORN file: SMALL\r\n"
    "Description: small\r\n"
    "Command: exp\r\n"
    "VORN7 file type: 1\r\n"
    "Export file type: 6\r\n"
    "VORN file: SMALL.VRN\r\n"
    "New TIFF file: OUT.TIF\r\n"
    "Color file: IN\r\n"
    "Command: exp\r\n"
    "VORN7 file type: 1\r\n"
    "Export file type: 2\r\n"
    "VORN file: SMALL.VRN\r\n"
    "New Erdas file: OUT.GIS\r\n"
    "Color file: IN\r\n"
    "Legend file: \r\n"
    "Command: q\r\n";

// A 40 m square, label 1: the raster the exports colour.
void write_square() {
  host::DgtFile file;
  file.west = 500000;
  file.south = 4870000;
  file.east = 500040;
  file.north = 4870040;
  host::DgtRecord ring;
  ring.points = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
  host::DgtRecord label;
  label.label = 1;
  file.records = {ring, label};
  host::write_dgt("PARK.DGT", file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InWorkDir in_work_dir;
  write_square();
  fuzz::write_file(fuzz::host_dir() + "color/IN.clr", fuzz::as_text(data, size));
  fuzz::run_engine_script(kScript);
  return 0;
}
