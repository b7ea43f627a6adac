/*
 * Writes the whole sample tree: generate() makes the directories, derives a crop box from the
 * outline and margin, and then runs the makers for boundaries, quarter quads, national sheets and
 * state sheets. The three sheet makers walk their cells, drop those far from the area, fit a pixel
 * grid to a window in the sheet's own frame, and render and write it. Context carries the crop box
 * between them and collects the products and manifest lines. The manifest goes to disk last, so a
 * maker that throws leaves no new one.
 */
#include "sampledata/generator.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sampledata/boundary_files.hpp"
#include "sampledata/doq_file.hpp"
#include "sampledata/palette_geotiff.hpp"
#include "sampledata/sheet_names.hpp"

namespace vorn::sample {

namespace fs = std::filesystem;

namespace {

// Orthophotos need at least this many pixels a side (the layout's readers
// refuse smaller images).
constexpr int min_photo_pixels = 512;
constexpr double photo_pixel_m = 1.0;
constexpr double national_pixel_m = 2.4384;
// Makes up for datum differences and for edges that curve between the sampled points, so that the
// rough test does not lose a cell that does meet the crop.
constexpr double degree_slack = 0.03;  // pre-selection slack, degrees

// Holds metres or degrees, with x running west to east. Boxes that merely touch have an empty
// intersection.
struct Box {
  double west = 0, south = 0, east = 0, north = 0;
  bool empty() const { return east <= west || north <= south; }
};

Box grow(Box b, double d) { return {b.west - d, b.south - d, b.east + d, b.north + d}; }
// Boxes that lie apart give a result with its edges crossed, so callers ask empty() before they
// use it.
Box intersect(const Box& a, const Box& b) {
  return {std::max(a.west, b.west), std::max(a.south, b.south), std::min(a.east, b.east),
          std::min(a.north, b.north)};
}

// Needs at least one point, and x and y of equal length.
Box bounds(const std::vector<double>& x, const std::vector<double>& y) {
  Box b{x[0], y[0], x[0], y[0]};
  for (size_t i = 0; i < x.size(); ++i) {
    b.west = std::min(b.west, x[i]), b.east = std::max(b.east, x[i]);
    b.south = std::min(b.south, y[i]), b.north = std::max(b.north, y[i]);
  }
  return b;
}

// Points along the edges of a box, `n` per edge.
void edge_points(double w, double s, double e, double n, std::vector<double>& x,
                 std::vector<double>& y, int per_edge = 16) {
  x.clear(), y.clear();
  // The default of 16 gives 17 steps and 68 points, with the corners twice. Straight edges bend
  // when projected, so corners alone could miss the part that bulges out.
  for (int i = 0; i <= per_edge; ++i) {
    double t = static_cast<double>(i) / per_edge;
    // Each step adds one point to the south, north, west and east edge in turn; x and y must keep
    // the same order, as they pair up by index.
    x.insert(x.end(), {w + t * (e - w), w + t * (e - w), w, e});
    y.insert(y.end(), {s, n, s + t * (n - s), s + t * (n - s)});
  }
}

// The frame's box around a geographic cell (on the frame's datum).
Box frame_box_of_cell(const FrameMapper& m, const GeoCell& c) {
  std::vector<double> x, y;
  edge_points(c.west, c.south, c.east, c.north, x, y);
  m.from_geographic(x, y);
  return bounds(x, y);
}

// The frame's box around a box of ground metres.
Box frame_box_of_ground(const FrameMapper& m, const Box& g) {
  std::vector<double> x, y;
  edge_points(g.west, g.south, g.east, g.north, x, y);
  m.from_ground(x, y);
  return bounds(x, y);
}

// A pixel grid covering the box, its edges on multiples of the pixel size
// plus `offset`.
PixelGrid grid_over(const Frame& frame, const Box& b, double pixel, double offset = 0) {
  PixelGrid g;
  g.frame = frame;
  g.pixel = pixel;
  // West is rounded down and north up, so the grid never starts inside the box. With pixel 1 and
  // offset 0.5, a west edge of 100.2 becomes 99.5, and the first pixel centre is at 100.
  g.west = std::floor((b.west - offset) / pixel) * pixel + offset;
  g.north = std::ceil((b.north - offset) / pixel) * pixel + offset;
  // Counted from the snapped west edge. The tiny deduction keeps rounding noise in an exact
  // multiple from adding a column: 3.0000000001 gives 3, not 4.
  g.width = static_cast<int>(std::ceil((b.east - g.west) / pixel - 1e-9));
  g.height = static_cast<int>(std::ceil((g.north - b.south) / pixel - 1e-9));
  return g;
}

// Widens `b` to at least `size` metres a side, staying inside `limit`.
Box at_least(Box b, double size, const Box& limit) {
  // Grows both ends evenly, then moves what passes one limit to the other end. For 100..300 in
  // 0..2000 with 512 needed, 312 is missing: -56..456 becomes 0..512.
  auto widen = [](double& lo, double& hi, double need, double lim_lo, double lim_hi) {
    double missing = need - (hi - lo);
    if (missing <= 0) return;
    lo -= missing / 2, hi += missing / 2;
    if (lo < lim_lo) hi += lim_lo - lo, lo = lim_lo;
    if (hi > lim_hi) lo -= hi - lim_hi, hi = lim_hi;
  };
  widen(b.west, b.east, size, limit.west, limit.east);
  widen(b.south, b.north, size, limit.south, limit.north);
  return b;
}

// Filled by position in generate(), so the order of the members matters. It keeps a reference to
// the options, which must outlive it.
struct Context {
  const Options& options;
  Box ground_crop;  // ground box the products must cover
  GeoCell near;     // geographic neighbourhood of the crop box, for pre-selection
  std::vector<Product> products;
  std::ostringstream manifest;
  int national_count = 0;

  std::string full(const std::string& relative) const { return options.root + "/" + relative; }
  // Called after the file is written, so products and manifest follow the order of writing.
  void made(ProductKind kind, const std::string& rel, const PixelGrid& grid,
            const std::string& note) {
    products.push_back({kind, rel, grid, note});
    manifest << rel << "  " << note << "\n";
  }
  // A rough test in degrees that saves projecting distant cells. With full_sheets no closer test
  // follows, so cells within the slack are written as well.
  bool may_meet(const GeoCell& c) const {
    return c.south <= near.north && c.north >= near.south && c.west <= near.east &&
           c.east >= near.west;
  }
};

void make_quarter_quads(Context& ctx) {
  const char* places[] = {doq_data_dir, doq_first_dir, doq_src_dir};
  int count = 0;
  bool nad27_done = false;
  for (int row = 1; row <= grid_rows; ++row) {
    for (int column = 1; column <= grid_columns; ++column) {
      GeoCell quad = grid_cell(row, column);
      if (!ctx.may_meet(quad)) continue;
      std::string base = doq_base_name(row, column);
      for (Quarter q : all_quarters) {
        GeoCell cell = quarter_cell(quad, q);
        Frame frame{Datum::nad83, doq_zone(base)};
        // One zone 15 quarter quad comes in NAD27, as some of the first ones did.
        bool nad27 = !nad27_done && frame.zone == 15;
        // Must come before the mapper is built, since the cell's corners are taken to be on the
        // frame's datum.
        if (nad27) frame.datum = Datum::nad27;
        FrameMapper m(frame);
        Box limit = grow(frame_box_of_cell(m, cell), ctx.options.overedge);
        Box window = limit;
        if (!ctx.options.full_sheets) {
          window = intersect(limit, frame_box_of_ground(m, ctx.ground_crop));
          if (window.empty()) continue;
          // Widened only after the empty test, so a thin overlap still gives an image of the least
          // size while a quarter quad with no overlap is left out.
          window = at_least(window, min_photo_pixels * photo_pixel_m, limit);
        }
        // Set only once the window has passed, so a skipped quarter quad does not use up the
        // single NAD27 one.
        if (nad27) nad27_done = true;
        // Pixel centres on whole metres: edges half a metre off.
        PixelGrid grid = grid_over(frame, window, photo_pixel_m, 0.5);
        DoqHeader h;
        h.quad_name = "TARNIA SAMPLE " + base;
        h.quadrant = quarter_code(q);
        h.rows = grid.height;
        h.columns = grid.width;
        h.frame = frame;
        // The grid stores outer edges, the header wants the centre of the north-west pixel: a west
        // edge of 99.5 gives 100.
        h.first_x = grid.west + 0.5 * grid.pixel;
        h.first_y = grid.north - 0.5 * grid.pixel;
        h.pixel_size = grid.pixel;
        // Latitude before longitude for each corner, in the order NW, NE, SW, SE that the header
        // expects.
        h.corners = {cell.north, cell.west, cell.north, cell.east,
                     cell.south, cell.west, cell.south, cell.east};
        std::string name = base + "." + quarter_code(q);
        // Spread over the three places; the first one's image lies elsewhere
        // than its header, as on a disk set filled from two CDs.
        std::string header_rel = std::string(places[count % 3]) + "/" + name + "H";
        // Count 0 has its header in DOQ and its image in DOQSRC. From then on both share a place:
        // 1 in DOQFIRST, 2 in DOQSRC, 3 in DOQ.
        std::string image_rel = std::string(places[count == 0 ? 2 : count % 3]) + "/" + name + "C";
        write_doq_header(ctx.full(header_rel), h);
        write_doq_image(ctx.full(image_rel), h, render_photo(grid));
        std::string note =
            name + " zone " + std::to_string(frame.zone) + (nad27 ? " NAD27" : " NAD83");
        ctx.made(ProductKind::doq_header, header_rel, grid, note);
        ctx.made(ProductKind::doq_image, image_rel, grid, note);
        ++count;
      }
    }
  }
}

void make_national_sheets(Context& ctx) {
  for (int row = 1; row <= grid_rows; ++row) {
    for (int column = 1; column <= grid_columns; ++column) {
      GeoCell cell = grid_cell(row, column);
      if (!ctx.may_meet(cell)) continue;
      std::string name = national_sheet_name(cell);
      Frame frame{Datum::nad27, national_sheet_zone(name)};
      FrameMapper m(frame);
      Box cell_box = frame_box_of_cell(m, cell);
      Box window = grow(cell_box, ctx.options.collar);
      if (!ctx.options.full_sheets) {
        Box crop = frame_box_of_ground(m, ctx.ground_crop);
        // Tested against the cell without its collar, so a sheet that reaches the crop with its
        // collar alone is left out. The window cut below may still contain collar.
        if (intersect(cell_box, crop).empty()) continue;
        window = intersect(window, crop);
      }
      PixelGrid grid = grid_over(frame, window, national_pixel_m);
      std::string rel = std::string(national_dir) + "/" + name + ".TIF";
      // One zone 14 sheet is georeferenced by a world file only, as many are.
      bool world_file = ctx.national_count++ == 0;
      // The count rises only for sheets that passed the tests above, so it is the first sheet
      // written that relies on the world file.
      write_palette_geotiff(ctx.full(rel), grid, render_sheet(grid, Collar{cell}),
                            world_file ? Georeferencing::world_file : Georeferencing::geotiff_tags);
      ctx.made(ProductKind::national_sheet, rel, grid,
               name + " zone " + std::to_string(frame.zone) + " NAD27" +
                   (world_file ? ", world file only" : ""));
    }
  }
}

void make_state_sheets(Context& ctx) {
  int count = 0;
  for (Scale scale : {Scale::k24, Scale::k100, Scale::k250}) {
    // The same zone and datum as the ground metres, which is why the crop box is used below
    // without projecting it.
    Frame frame{Datum::nad83, 15};
    FrameMapper m(frame);
    for (const StateSheet& sheet : state_catalogue(scale)) {
      if (!ctx.may_meet(sheet.cell)) continue;
      // The sheet's box: the bounding box of its four projected corners.
      std::vector<double> x{sheet.cell.east, sheet.cell.west, sheet.cell.west, sheet.cell.east};
      // Pairs with x by index: north-east, north-west, south-west, south-east.
      std::vector<double> y{sheet.cell.north, sheet.cell.north, sheet.cell.south, sheet.cell.south};
      m.from_geographic(x, y);
      Box box = bounds(x, y);
      Box window = box;
      if (!ctx.options.full_sheets) {
        window = intersect(box, ctx.ground_crop);
        if (window.empty()) continue;
      }
      PixelGrid grid = grid_over(frame, window, scale_cell_size(scale));
      // Alternately on the disk copy and on the CD only.
      const char* root = count % 2 == 0 ? state_first_dir : state_src_dir;
      std::string rel = std::string(root) + "/" + state_sheet_path(scale, sheet.number);
      // Sheet paths have subdirectories of their own, which generate() does not make, so they must
      // exist before the sheet is written.
      fs::create_directories(fs::path(ctx.full(rel)).parent_path());
      write_palette_geotiff(ctx.full(rel), grid, render_sheet(grid, std::nullopt));
      ctx.made(ProductKind::state_sheet, rel, grid,
               "sheet " + sheet.number + " " + scale_name(scale));
      // Runs on across the three scales and counts written sheets only, so the two places keep
      // alternating.
      ++count;
    }
  }
}

void make_boundaries(Context& ctx, const std::vector<Xy>& outline) {
  std::string dir = boundary_dir;
  write_shapefile(ctx.full(dir + "/AREA.SHP"), outline);
  write_dxf(ctx.full(dir + "/AREA.DXF"), outline);
  write_dgt(ctx.full(dir + "/AREA.DGT"), outline, false);
  write_dgt(ctx.full(dir + "/AREAN.DGT"), outline, true);
  // Boundary files have no pixels, so their grid stays at its defaults. The shapefile is listed by
  // its .SHP alone.
  for (const char* f : {"AREA.SHP", "AREA.DXF", "AREA.DGT"})
    ctx.made(ProductKind::boundary, dir + "/" + f, {}, "outline, zone 15 NAD83");
  ctx.made(ProductKind::boundary, dir + "/AREAN.DGT", {},
           "outline, zone 15 NAD83, northings shortened by 4700000 m");
}

}  // namespace

std::vector<Product> generate(const Options& options) {
  if (options.root.empty()) throw std::invalid_argument("no output directory given");
  if (options.area_radius < 50 || options.margin < 0 || options.overedge < 0 || options.collar < 0)
    throw std::invalid_argument("area radius below 50 m or a negative margin, overedge or collar");
  // Made before anything is written, as the writers open their files without creating directories.
  // Existing ones are accepted, so a tree can be generated again.
  for (const char* d : {doq_data_dir, doq_first_dir, doq_src_dir, national_dir, state_first_dir,
                        state_src_dir, boundary_dir})
    fs::create_directories(fs::path(options.root) / d);

  std::vector<Xy> outline = area_outline(options.area_radius);
  std::vector<double> x, y;
  for (const Xy& p : outline) x.push_back(p.x), y.push_back(p.y);
  Box area = bounds(x, y);
  // The crop is the outline's box widened by the margin; near stays unset until the block below
  // fills it, and the makers need it.
  Context ctx{options, grow(area, options.margin), {}, {}, {}, 0};
  {
    FrameMapper m({Datum::nad83, 15});
    std::vector<double> gx, gy;
    // The ground box becomes slanted and curved in degrees, so its edges are sampled before the
    // geographic bounds are taken.
    edge_points(ctx.ground_crop.west, ctx.ground_crop.south, ctx.ground_crop.east,
                ctx.ground_crop.north, gx, gy);
    m.to_geographic(gx, gy);
    Box geo = bounds(gx, gy);
    // GeoCell is filled south, north, west, east, while Box begins with west.
    ctx.near = {geo.south - degree_slack, geo.north + degree_slack, geo.west - degree_slack,
                geo.east + degree_slack};
  }
  ctx.manifest << "Sample data: area outline around 46 N, 96 W, mean radius " << options.area_radius
               << " m\n";
  // The order of these calls is the order of the returned products and of the manifest.
  make_boundaries(ctx, outline);
  if (!options.sheets_only) make_quarter_quads(ctx);
  make_national_sheets(ctx);
  make_state_sheets(ctx);
  std::ofstream out(options.root + "/MANIFEST.TXT", std::ios::trunc);
  out << ctx.manifest.str();
  out.close();
  // Checked after close(), so a failed flush is reported too.
  if (!out) throw std::runtime_error("cannot write " + options.root + "/MANIFEST.TXT");
  return ctx.products;
}

}  // namespace vorn::sample
