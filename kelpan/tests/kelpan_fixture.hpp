#pragma once
// Fixtures for KELPAN's tests: DOQ header files, boundary DGT files, host
// rasters, quarter-quad boxes on the quad grid, and a run of the built program
// in a temporary tree with the recording host.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testsupport/support.hpp"

namespace vorn::kelpan::test {

// The shared test helpers, under the names KELPAN's tests use.
using vorn::test::crlf;
using vorn::test::expect_golden;
using vorn::test::file_exists;
using vorn::test::list_dir;
using vorn::test::make_dirs;
using vorn::test::read_file;
using vorn::test::write_file;

// The fields of a DOQ header, as text right-aligned in their columns, so a
// case can blank or spoil any one of them.
struct DoqHeaderFields {
  std::string rows;         // record 1, characters 145-150
  std::string columns;      // record 1, characters 151-156
  std::string zone = "15";  // record 1, characters 168-169
  std::vector<std::string> reals = std::vector<std::string>(8, "0.100000000000000D+01");
  std::string x;            // record 3, characters 289-312
  std::string y;            // record 3, characters 313-336
  int record_length = 400;  // characters per record (at least 400 are written)
};

// "0.482345000000000D+06" for 482345 (the form DOQ headers carry).
std::string d_real(long long value);
// A header of `rows` x `columns` one-metre pixels whose pixel (1,1) lies at (x, y).
DoqHeaderFields doq_fields(int32_t rows, int32_t columns, int32_t x, int32_t y);
std::string doq_header_text(const DoqHeaderFields& fields);

// A DGT boundary: the 128-byte header with the box, then one label record.
std::string dgt_text(double west, double south, double east, double north);

// The first 128 bytes of a host raster.
std::string raster_text(int16_t first_row, int16_t last_row, int16_t first_column,
                        int16_t last_column, double top, double bottom, double left, double right);
// A raster of cell_size cells whose extent agrees with its rows and columns.
std::string consistent_raster(int32_t west, int32_t south, int32_t east, int32_t north,
                              int cell_size);

// A box in zone 15 whole metres.
struct Box {
  int32_t west = 0;
  int32_t south = 0;
  int32_t east = 0;
  int32_t north = 0;
};

// The rounded zone-15 envelope of a quad id, and its quarter ("NE", "NW",
// "SE", "SW") reaching `margin` metres past the quad's middle lines.
Box quad_box(const std::string& quad_id);
Box quarter_box(const std::string& quad_id, const std::string& quarter, int32_t margin = 100);
std::string quad_base_name(const std::string& quad_id);

// A temporary tree: <root>/work is the current directory of the runs,
// <root>/host holds the recording host as vorn.exe.
class KelpanTree {
 public:
  KelpanTree();

  std::string work(const std::string& relative = "") const;
  std::string host(const std::string& relative = "") const;

  void put(const std::string& relative, const std::string& contents) const;
  // A quarter quad in work/<dir>: its header (a box in zone 15, or in
  // `zone`'s own coordinates when not 15) and, unless told, its image.
  void put_quarter_quad(const std::string& dir, const std::string& name, const Box& box,
                        int zone = 15, bool with_image = true) const;
  // A file the host leaves in the work directory on its run-th run.
  void plan(int run, const std::string& name, const std::string& contents) const;
  // The script of the host's run-th run ("" when there was none).
  std::string recorded_script(int run) const;
  int host_runs() const;

  // Runs kelpan in work/ with CGIPATH=../host/DEVICES, DOQFIRST and DOQSRC
  // unset unless `env` sets them; stdin is `input`.
  vorn::test::ProcessResult run(const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env = {},
                                const std::string& input = "") const;

 private:
  vorn::test::TempDir root_;
};

}  // namespace vorn::kelpan::test
