/*
 * Builds the byte-exact inputs of an end-to-end run, starts the program on them and reads back
 * what it left. The free functions turn numbers into DGT and raster bytes, or a recorded script
 * back into window boxes. A MorvikRequest ties them to one temporary directory tree: sheets, work
 * files and planned host files must be in place before run(), and the accessors then read the same
 * work and host directories.
 */
#include "morvik/tests/run_fixture.hpp"

#include <cstring>
#include <sstream>

#include "testsupport/recording_host.hpp"

namespace vorn::morvik::test_run {

namespace {

// Appends the low size bytes of value, least significant first, whatever the byte order of the
// machine: 0x0102 with size 2 gives 02 01. The size must not exceed 8, as the shift would pass the
// width of value.
void put_le(std::string& bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

void put_double(std::string& bytes, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_le(bytes, bits, 8);
}

}  // namespace

std::string dgt_header(double west, double south, double east, double north) {
  std::string bytes;
  for (double v : {west, south, east, north}) put_double(bytes, v);
  // The four edges take 32 bytes, so this adds 96: the values 0x40 to 0x5F three times over.
  for (int i = 0; bytes.size() < 128; ++i) bytes += static_cast<char>(0x40 + i % 32);
  return bytes;
}

// A record is 14 bytes plus 4 for each entry, so a count of 5 gives 34 bytes and a count of 0
// leaves the head alone.
std::string dgt_record(int32_t label, int16_t count) {
  std::string bytes;
  put_le(bytes, static_cast<uint32_t>(label), 4);
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(0xA0 + i);
  put_le(bytes, static_cast<uint16_t>(count), 2);
  for (int i = 0; i < count * 4; ++i) bytes += static_cast<char>(i % 251);
  return bytes;
}

RasterHeader raster(int16_t last_row, int16_t last_column, double top, double bottom, double left,
                    double right) {
  RasterHeader h;
  h.first_row = 1;
  h.last_row = last_row;
  h.first_column = 1;
  h.last_column = last_column;
  h.top_y = top;
  h.bottom_y = bottom;
  h.left_x = left;
  h.right_x = right;
  return h;
}

std::string sheet_dgt(int n) {
  return dgt_header(0, 0, 1, 1) + dgt_record(0, 5) + dgt_record(n, 0);
}

// The string gets its full size first, because the encoder writes into its buffer in place.
std::string raster_block(const RasterHeader& header) {
  std::string bytes(kRasterHeaderSize, '\0');
  encode_raster_header(header, reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

std::vector<WindowBox> sheet_windows(const std::string& script) {
  std::vector<WindowBox> boxes;
  std::istringstream in(script);
  std::string line;
  bool in_window = false;
  WindowBox box;
  auto value = [&line](const char* prompt) { return std::stod(line.substr(std::strlen(prompt))); };
  while (std::getline(in, line)) {
    // The scripts end their lines with CR LF and getline leaves the CR, which would make the
    // comparison with "Command: wind" fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each command line opens or closes the window state; coordinate prompts under another command
    // are passed over.
    if (line.rfind("Command: ", 0) == 0) in_window = line == "Command: wind";
    if (!in_window) continue;
    if (line.rfind("Top Y coordinate: ", 0) == 0) box.top = value("Top Y coordinate: ");
    if (line.rfind("Bottom Y coordinate: ", 0) == 0) box.bottom = value("Bottom Y coordinate: ");
    if (line.rfind("Left X coordinate: ", 0) == 0) box.left = value("Left X coordinate: ");
    // The right edge completes a box, so it has to come after the other three in the script.
    if (line.rfind("Right X coordinate: ", 0) == 0) {
      box.right = value("Right X coordinate: ");
      boxes.push_back(box);
    }
  }
  return boxes;
}

// The three paths are built from root, which is declared before them and so is constructed first.
MorvikRequest::MorvikRequest()
    : work(root / "work"), data(root / "cd/DATA"), host(root / "c/VORN7") {
  test::make_dirs(work);
  test::make_dirs(data);
  test::install_recording_host(host);
}

void MorvikRequest::sheets(const std::vector<std::string>& names) {
  for (const std::string& name : names) test::write_file(data + "/" + name, "");
}

void MorvikRequest::plan(int run, const std::string& name, const std::string& bytes) {
  test::plan_host_file(host, run, name, bytes);
}

test::ProcessResult MorvikRequest::run(const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& extra_env) {
  std::vector<std::string> argv = {test::built_program("morvik/morvik")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::map<std::string, std::string> env = {{"CGIPATH", "C:\\VORN7\\DEVICES"},
                                            {"VORN_DRIVE_C", root / "c"},
                                            {"VORN_DRIVE_E", root / "cd"}};
  // Assignment lets a test replace a default, such as another CGIPATH, as well as add a drive.
  for (const auto& [k, v] : extra_env) env[k] = v;
  return test::run_process(argv, work, env, "\n");
}

int MorvikRequest::host_runs() const { return test::recorded_host_runs(host); }

std::string MorvikRequest::recorded(int run) const { return test::recorded_script(host, run); }

std::string MorvikRequest::work_file(const std::string& name) const {
  return test::read_file(work + "/" + name);
}

bool MorvikRequest::in_work(const std::string& name) const {
  return test::file_exists(work + "/" + name);
}

std::vector<std::string> MorvikRequest::work_listing() const { return test::list_dir(work); }

void MorvikRequest::write_work(const std::string& name, const std::string& bytes) const {
  test::write_file(work + "/" + name, bytes);
}

void MorvikRequest::expect_goldens(const std::string& name,
                                   const test::ProcessResult& result) const {
  std::string dir = "morvik/tests/golden/" + name + "/";
  test::expect_golden(dir + "console.txt", result.out);
  // Only runs that took place are compared, so a test also checks host_runs() to notice a missing
  // one.
  for (int n = 1; n <= host_runs(); ++n) {
    SCOPED_TRACE("host run " + std::to_string(n));
    test::expect_golden(dir + "run-" + std::to_string(n) + ".vrc", recorded(n));
    EXPECT_EQ(test::recorded_arguments(host, n), "vorn.vrc\n");
  }
}

}  // namespace vorn::morvik::test_run
