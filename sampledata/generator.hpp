#pragma once
// Writes a complete sample data set: orthophoto quarter quads, national and
// state topographic sheets and the area's boundary files, all drawn from the
// same landscape, into a directory tree that stands for a CD or a disk copy.
//
//   <root>/DOQ, DOQFIRST, DOQSRC   quarter-quad headers (.NEH ...) and images (.NEC ...)
//   <root>/DATA                    national sheets, O46096A1.TIF ...
//   <root>/STATE1, STATECD         state sheets, q024K/q2710/drgncim3.tif ...
//   <root>/boundary                AREA.SHP (+.SHX, .DBF, .PRJ), AREA.DXF, AREA.DGT, AREAN.DGT
#include <string>
#include <vector>

#include "sampledata/render.hpp"

namespace vorn::sample {

struct Options {
  std::string root;
  double area_radius = 900;  // mean radius of the area's outline, metres
  double margin = 600;       // products reach this far beyond the outline's box, metres
  double overedge = 300;     // quarter quads reach this far beyond their cell, metres
  double collar = 400;       // width of a national sheet's collar, metres
  bool full_sheets = false;  // whole quarter quads and sheets instead of windows near the area
  bool sheets_only = false;  // the topographic sheets and boundaries, no quarter quads
};

enum class ProductKind { doq_header, doq_image, national_sheet, state_sheet, boundary };

struct Product {
  ProductKind kind;
  std::string path;  // relative to the root, '/' separated
  PixelGrid grid;    // pixel grid of images and sheets
  std::string note;  // sheet name or number and scale
};

// The directories the tools are pointed at, relative to the root.
constexpr const char* doq_data_dir = "DOQ";
constexpr const char* doq_first_dir = "DOQFIRST";
constexpr const char* doq_src_dir = "DOQSRC";
constexpr const char* national_dir = "DATA";
constexpr const char* state_first_dir = "STATE1";
constexpr const char* state_src_dir = "STATECD";
constexpr const char* boundary_dir = "boundary";

// Generates everything; returns what was written, in the order written. Also
// writes <root>/MANIFEST.TXT describing it.
std::vector<Product> generate(const Options& options);

}  // namespace vorn::sample
