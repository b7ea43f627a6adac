#pragma once
// End-to-end runs of the built morvik program: a temporary work directory, a
// mapped CD drive E: with a DATA directory of sheet files, and the recording
// host installed as C:\VORN7\vorn.exe (CGIPATH=C:\VORN7\DEVICES).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/raster_header.hpp"
#include "testsupport/support.hpp"

namespace vorn::morvik::test_run {

// A 128-byte DGT header with the box edges and a recognisable rest.
std::string dgt_header(double west, double south, double east, double north);
// A record head (label, 8 bytes, count) and count entries of pattern data.
std::string dgt_record(int32_t label, int16_t count);
// A 128-byte raster header block.
std::string raster_block(const RasterHeader& header);
// A raster header of rows and columns from 1, with its map edges.
RasterHeader raster(int16_t last_row, int16_t last_column, double top, double bottom, double left,
                    double right);
// A sheet boundary as the host leaves it after the point import.
std::string sheet_dgt(int n);

struct WindowBox {
  double top = 0, bottom = 0, left = 0, right = 0;
};
// The X/Y windows ("Command: wind" with X coordinates) of a script.
std::vector<WindowBox> sheet_windows(const std::string& script);

// One request's world; a test case may make several.
class MorvikRequest {
 public:
  MorvikRequest();

  // Empty sheet files in E:\DATA.
  void sheets(const std::vector<std::string>& names);
  // A file the host leaves in the work directory on its run-th run.
  void plan(int run, const std::string& name, const std::string& bytes);
  test::ProcessResult run(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& extra_env = {});

  int host_runs() const;
  std::string recorded(int run) const;
  std::string work_file(const std::string& name) const;
  bool in_work(const std::string& name) const;
  std::vector<std::string> work_listing() const;
  void write_work(const std::string& name, const std::string& bytes) const;

  // Console and each recorded script against morvik/tests/golden/<name>/.
  void expect_goldens(const std::string& name, const test::ProcessResult& result) const;

  test::TempDir root;
  std::string work;
  std::string data;
  std::string host;
};

class MorvikRun : public ::testing::Test, public MorvikRequest {};

}  // namespace vorn::morvik::test_run
