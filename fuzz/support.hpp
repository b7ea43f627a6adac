#pragma once
// What every fuzz target shares: a working directory of its own, the input
// written as a file there, multi-file inputs split into their parts, and the
// engine run on a script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::fuzz {

// Separates the files of a multi-file input (a shapefile's .shp, .shx, .dbf
// and .prj; a TIFF and its world file). It is in the dictionaries.
inline constexpr std::string_view kPartSeparator = "#@PART@#";

// Makes the process's own directory under $TMPDIR (removed at exit) and its
// host directory with a colour table, and points every DOS drive into it.
// The support library's LLVMFuzzerInitialize calls it for every target.
void make_work_dir();

// For the run of one input: the working directory is the current one, and
// afterwards is emptied and left again (libFuzzer reads its corpus and writes
// its findings relative to the directory it was started in).
class InWorkDir {
 public:
  InWorkDir();
  ~InWorkDir();
  InWorkDir(const InWorkDir&) = delete;
  InWorkDir& operator=(const InWorkDir&) = delete;

 private:
  std::string previous_;
};

const std::string& work_dir();
// The engine's host directory inside the working directory, with a trailing '/'.
std::string host_dir();

std::string_view as_text(const uint8_t* data, size_t size);
// Up to `count` parts split at kPartSeparator; missing parts are empty.
std::vector<std::string_view> split_parts(std::string_view bytes, size_t count);
// The input with every '/' and '\' made '_': names in fuzzed scripts and
// command lines stay inside the working directory.
std::string without_separators(std::string_view bytes);

void write_file(const std::string& name, std::string_view bytes);

// A tool's command line from the input: one argument a line, separators made
// '_' (see without_separators).
std::vector<std::string> argument_lines(std::string_view bytes);
// The boundary files (PARK.DGT, .DXF, .SHP) a fuzzed command line is likely
// to name, so that the parsers get past their file probes.
void write_sample_boundaries();

// Runs the script through the engine's interpreter as vorn.exe does, output
// and messages discarded; gives the engine's status. An internal error of the
// engine aborts, so that libFuzzer keeps the input.
int run_engine_script(const std::string& script);

// The run of one input of a reader that takes one file: the input up to its
// first part separator written as `name` in a fresh working directory, then
// the script run on it.
int run_engine_on_file(const uint8_t* data, size_t size, const std::string& name,
                       const std::string& script);

}  // namespace vorn::fuzz
