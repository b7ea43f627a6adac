#include "host/ops/zone_change.hpp"

#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/ops/polygon.hpp"
#include "host/ops/position_grid.hpp"
#include "host/ops/raster_ops.hpp"
#include "host/ops/utm_definition.hpp"
#include "host/script/command_error.hpp"
#include "host/store/grid.hpp"
#include "host/store/mapped_file.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

constexpr int kEdgeSamples = 200;  // points per raster edge when the new extent is found

// Interpolated source positions may be off by this many cells at most.
constexpr double kPositionTolerance = 1e-5;

// Rows of a stripe between checks of the memory limit and progress reports.
constexpr int32_t kRowsPerCheck = 16;

// The transformation between two coordinate systems, as GDAL's
// OGRCoordinateTransformation chooses it (PROJ's best operation between
// them), in a PROJ context of its own: one per thread, as PROJ objects are
// not shared between threads.
class ZoneTransform {
  static std::mutex& pipelines_mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::map<std::string, std::string>& pipelines() {
    static std::map<std::string, std::string> known;
    return known;
  }
  static std::string known_pipeline(const std::string& key) {
    const std::lock_guard<std::mutex> lock(pipelines_mutex());
    const auto it = pipelines().find(key);
    return it == pipelines().end() ? std::string() : it->second;
  }
  static void remember_pipeline(const std::string& key, const std::string& definition) {
    const std::lock_guard<std::mutex> lock(pipelines_mutex());
    pipelines().emplace(key, definition);
  }

 public:
  ZoneTransform(const std::string& from, const std::string& to) : context_(proj_context_create()) {
    if (context_ == nullptr) return;
    proj_log_level(context_, PJ_LOG_NONE);
    // Finding the operation searches PROJ's database, a few milliseconds in
    // each new context; the one it finds between two zones is a pipeline of
    // two conversions, which later contexts make from its definition alone.
    const std::string key = from + '\n' + to;
    const std::string pipeline = known_pipeline(key);
    if (!pipeline.empty()) pj_ = proj_create(context_, pipeline.c_str());
    if (pj_ != nullptr) return;
    pj_ = proj_create_crs_to_crs(context_, from.c_str(), to.c_str(), nullptr);
    if (pj_ == nullptr) return;
    const PJ_TYPE type = proj_get_type(pj_);
    if (type != PJ_TYPE_CONVERSION && type != PJ_TYPE_CONCATENATED_OPERATION) return;
    if (const char* definition = proj_as_proj_string(context_, pj_, PJ_PROJ_5, nullptr))
      remember_pipeline(key, definition);
  }
  ~ZoneTransform() {
    if (pj_ != nullptr) proj_destroy(pj_);
    if (context_ != nullptr) proj_context_destroy(context_);
  }
  ZoneTransform(const ZoneTransform&) = delete;
  ZoneTransform& operator=(const ZoneTransform&) = delete;

  explicit operator bool() const { return pj_ != nullptr; }

  // Moves the points in place; ok[k] is 0 where one did not transform (its
  // coordinates then infinite). False when any did not.
  bool transform(size_t n, double* x, double* y, int* ok) const {
    proj_trans_generic(pj_, PJ_FWD, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0,
                       nullptr, 0, 0);
    bool all = true;
    for (size_t k = 0; k < n; ++k) {
      ok[k] = std::isfinite(x[k]) && std::isfinite(y[k]) ? 1 : 0;
      all = all && ok[k];
    }
    return all;
  }

 private:
  PJ_CONTEXT* context_;
  PJ* pj_ = nullptr;
};

// The box of the source's outer edges in the new zone.
Box moved_box(const Raster& source, const std::string& from, const std::string& to) {
  const ZoneTransform transform(from, to);
  if (!transform) throw CommandError("no transformation between the zones");
  const double west = source.west_edge();
  const double north = source.north_edge();
  const double east = west + source.columns * source.cell_width;
  const double south = north - source.rows * source.cell_height;
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i <= kEdgeSamples; ++i) {
    const double t = static_cast<double>(i) / kEdgeSamples;
    const double x = west + t * (east - west);
    const double y = south + t * (north - south);
    xs.insert(xs.end(), {x, x, west, east});
    ys.insert(ys.end(), {north, south, y, y});
  }
  std::vector<int> ok(xs.size());
  transform.transform(xs.size(), xs.data(), ys.data(), ok.data());
  Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (size_t i = 0; i < xs.size(); ++i) {
    if (!ok[i]) continue;
    box.west = std::min(box.west, xs[i]);
    box.east = std::max(box.east, xs[i]);
    box.south = std::min(box.south, ys[i]);
    box.north = std::max(box.north, ys[i]);
  }
  if (!(box.west <= box.east)) throw CommandError("the raster does not map into the new zone");
  return box;
}

// The source's cells a zone change reads: all of them, or a block of rows
// and columns of them (a window of a result whose cells wait). Positions
// are always taken on the whole source, so that every cell picks the cell
// it picks on the whole.
struct SourceCells {
  const uint8_t* cells;
  size_t stride;         // cells per row of `cells`
  int64_t first_row;     // the source row of cells[0]
  int64_t first_column;  // the source column of cells[0]
  uint8_t offsite;
};

SourceCells all_cells(const Raster& source) {
  return {source.cells.data(), static_cast<size_t>(source.columns), 0, 0, source.offsite};
}

// The source cells under the centres of the lattice's cells `rows` x
// `columns`: the grid of positions, then fn(c0, c1, i, x, y, ok) for each
// row i of each stripe of columns [c0, c1) on the lattice, with the
// positions in cells of the source (ok[n] 0 where one did not transform).
// Stripes of columns, one per thread, each walking all rows from north to
// south: the threads then read the same band of source rows at a time,
// where bands of result rows would each need a band of their own.
class SourcePositions {
 public:
  using RowFn = std::function<void(size_t c0, size_t c1, int32_t i, const std::vector<double>& x,
                                   const std::vector<double>& y, const std::vector<int>& ok)>;
  // Called every kRowsPerCheck rows of a stripe and after its last, with the
  // stripe's width and the cells of the whole walk.
  using CheckFn = std::function<void(size_t width, size_t cells_total)>;

  SourcePositions(const Raster& source, const Raster& lattice, const std::string& result_srs,
                  const std::string& source_srs)
      : source_(source),
        result_srs_(result_srs),
        source_srs_(source_srs),
        grid_transform_(result_srs, source_srs),
        // The grid spans the whole lattice, so that a window's positions are
        // those of the whole result.
        grid_(
            lattice.rows, lattice.columns,
            [left = lattice.left_x, w = lattice.cell_width](int32_t j) {
              return left + static_cast<double>(j) * w;
            },
            [top = lattice.top_y, h = lattice.cell_height](int32_t i) {
              return top - static_cast<double>(i) * h;
            },
            checked(grid_transform_), kPositionTolerance),
        lattice_rows_(lattice.rows),
        lattice_columns_(lattice.columns) {}

  // Calls fn for the lattice's cells rows x columns; false when none of them
  // lies on the lattice.
  bool walk(CellRange rows, CellRange columns, const RowFn& fn, const CheckFn& check = {}) const {
    const int64_t i0 = std::max<int64_t>(rows.first, 0);
    const int64_t i1 = std::min<int64_t>(rows.last, lattice_rows_ - 1);
    const int64_t j0 = std::max<int64_t>(columns.first, 0);
    const int64_t j1 = std::min<int64_t>(columns.last, lattice_columns_ - 1);
    if (i1 < i0 || j1 < j0) return false;
    const auto columns_on = static_cast<size_t>(j1 - j0 + 1);
    const auto rows_on = static_cast<int32_t>(i1 - i0 + 1);
    const size_t hw = thread_limit();
    const size_t cells_total = columns_on * static_cast<size_t>(rows_on);
    const size_t stripes =
        std::clamp<size_t>(std::min(hw, cells_total / (size_t{1} << 20) + 1), 1, columns_on);
    const size_t width = (columns_on + stripes - 1) / stripes;
    for_each_index(stripes, [&](size_t stripe) {
      const size_t c0 = static_cast<size_t>(j0) + stripe * width;
      const size_t c1 = std::min(static_cast<size_t>(j1) + 1, c0 + width);
      if (c0 >= c1) return;
      // Transformations are not shared between threads.
      std::unique_ptr<ZoneTransform> own;
      if (grid_.exact()) own = std::make_unique<ZoneTransform>(result_srs_, source_srs_);
      if (grid_.exact() && !*own) throw CommandError("no transformation between the zones");
      const PointTransform exact = make_transform(own.get());
      std::vector<double> x;
      std::vector<double> y;
      std::vector<int> ok;
      for (int32_t k = 0; k < rows_on; ++k) {
        const auto i = static_cast<int32_t>(i0 + k);
        grid_.row(i, static_cast<int32_t>(c0), static_cast<int32_t>(c1), x, y, ok, exact);
        fn(c0, c1, i, x, y, ok);
        if (check && ((k + 1) % kRowsPerCheck == 0 || k + 1 == rows_on))
          check(c1 - c0, cells_total);
      }
    });
    return true;
  }

  // A block of source cells holding every cell under the lattice's cells
  // rows x columns, found from the grid's nodes alone (count 0: none);
  // false when the grid cannot bound them (exact()).
  bool bounding_block(CellRange rows, CellRange columns, CellRange& source_rows,
                      CellRange& source_columns) const {
    const int64_t i0 = std::max<int64_t>(rows.first, 0);
    const int64_t i1 = std::min<int64_t>(rows.last, lattice_rows_ - 1);
    const int64_t j0 = std::max<int64_t>(columns.first, 0);
    const int64_t j1 = std::min<int64_t>(columns.last, lattice_columns_ - 1);
    source_rows = CellRange{0, -1};
    source_columns = CellRange{0, -1};
    if (i1 < i0 || j1 < j0) return true;
    double x_low, x_high, y_low, y_high;
    if (!grid_.bounds(static_cast<int32_t>(i0), static_cast<int32_t>(i1), static_cast<int32_t>(j0),
                      static_cast<int32_t>(j1), x_low, x_high, y_low, y_high))
      return false;
    if (x_high < 0 || y_high < 0 || !(x_low < source_.columns) || !(y_low < source_.rows))
      return true;
    source_rows =
        CellRange{static_cast<int64_t>(std::max(0.0, std::floor(y_low))),
                  std::min<int64_t>(static_cast<int64_t>(std::floor(y_high)), source_.rows - 1)};
    source_columns =
        CellRange{static_cast<int64_t>(std::max(0.0, std::floor(x_low))),
                  std::min<int64_t>(static_cast<int64_t>(std::floor(x_high)), source_.columns - 1)};
    return true;
  }

  // Whether a position lies on a source cell; a value to copy into the
  // loops over a row's cells (the writes of cells could otherwise alias it).
  struct OnSource {
    double columns;
    double rows;
    bool operator()(int ok, double x, double y) const {
      return ok && x >= 0 && x < columns && y >= 0 && y < rows;
    }
  };
  OnSource on_source() const {
    return {static_cast<double>(source_.columns), static_cast<double>(source_.rows)};
  }

 private:
  PointTransform make_transform(const ZoneTransform* t) const {
    return [t, this](size_t n, double* x, double* y, int* ok) {
      if (!t->transform(n, x, y, ok)) {
        std::fill(ok, ok + n, 0);
        return;
      }
      const double west = source_.west_edge();
      const double north = source_.north_edge();
      for (size_t k = 0; k < n; ++k) {
        x[k] = (x[k] - west) / source_.cell_width;
        y[k] = (north - y[k]) / source_.cell_height;
      }
    };
  }
  PointTransform checked(const ZoneTransform& t) const {
    if (!t) throw CommandError("no transformation between the zones");
    return make_transform(&t);
  }

  const Raster& source_;
  std::string result_srs_;
  std::string source_srs_;
  ZoneTransform grid_transform_;
  PositionGrid grid_;
  int32_t lattice_rows_;
  int32_t lattice_columns_;
};

// Each result cell takes the source cell under its centre moved back into
// the source's zone (nearest neighbour); cells whose centres fall outside
// the source or on offsite source cells stay offsite. The positions come
// from a grid of exact transformations, interpolated to well under a
// millimetre.
void sample_through(const SourcePositions& positions, const SourceCells& source, Raster& target,
                    CellRange rows, CellRange columns, const Progress& progress) {
  const uint8_t offsite = source.offsite;
  uint8_t* out = target.cells.data();
  const auto target_columns = static_cast<size_t>(target.columns);
  std::atomic<size_t> done{0};
  positions.walk(
      rows, columns,
      [&](size_t c0, size_t c1, int32_t i, const std::vector<double>& x,
          const std::vector<double>& y, const std::vector<int>& ok) {
        uint8_t* row = out + static_cast<size_t>(i - rows.first) * target_columns +
                       static_cast<size_t>(static_cast<int64_t>(c0) - columns.first);
        const auto on_source = positions.on_source();
        const uint8_t* cells = source.cells;
        const size_t stride = source.stride;
        const int64_t first_row = source.first_row;
        const int64_t first_column = source.first_column;
        const double* px = x.data();
        const double* py = y.data();
        const int* pok = ok.data();
        for (size_t n = 0; n < c1 - c0; ++n) {
          if (!on_source(pok[n], px[n], py[n])) continue;
          const auto sy = static_cast<int64_t>(py[n]) - first_row;
          const auto sx = static_cast<int64_t>(px[n]) - first_column;
          const uint8_t v = cells[static_cast<size_t>(sy) * stride + static_cast<size_t>(sx)];
          if (v != offsite) row[n] = v;
        }
      },
      [&](size_t width, size_t cells_total) {
        // The result's cells and up to twice as many of the source's (its
        // rows run slantwise under the result's).
        limit_resident(3 * width * static_cast<size_t>(kRowsPerCheck));
        const size_t now = done += width * static_cast<size_t>(kRowsPerCheck);
        if (!progress.silent()) progress(std::min(1.0, static_cast<double>(now) / cells_total));
      });
}

// A block of source cells holding every cell the lattice's cells rows x
// columns take their values from; empty (a count of 0) where none lies on
// the source.
void source_block(const SourcePositions& positions, CellRange rows, CellRange columns,
                  CellRange& source_rows, CellRange& source_columns) {
  if (positions.bounding_block(rows, columns, source_rows, source_columns)) return;
  std::mutex lock;
  int64_t top = std::numeric_limits<int64_t>::max();
  int64_t bottom = -1;
  int64_t left = std::numeric_limits<int64_t>::max();
  int64_t right = -1;
  positions.walk(rows, columns,
                 [&](size_t c0, size_t c1, int32_t, const std::vector<double>& x,
                     const std::vector<double>& y, const std::vector<int>& ok) {
                   int64_t t = std::numeric_limits<int64_t>::max(), b = -1;
                   int64_t l = std::numeric_limits<int64_t>::max(), r = -1;
                   const auto on_source = positions.on_source();
                   for (size_t n = 0; n < c1 - c0; ++n) {
                     if (!on_source(ok[n], x[n], y[n])) continue;
                     const auto sy = static_cast<int64_t>(y[n]);
                     const auto sx = static_cast<int64_t>(x[n]);
                     t = std::min(t, sy);
                     b = std::max(b, sy);
                     l = std::min(l, sx);
                     r = std::max(r, sx);
                   }
                   if (b < 0) return;
                   std::lock_guard<std::mutex> hold(lock);
                   top = std::min(top, t);
                   bottom = std::max(bottom, b);
                   left = std::min(left, l);
                   right = std::max(right, r);
                 });
  if (bottom < 0) {
    source_rows = CellRange{0, -1};
    source_columns = CellRange{0, -1};
    return;
  }
  source_rows = CellRange{top, bottom};
  source_columns = CellRange{left, right};
}

Raster lattice_over(const Box& box, const Raster& source) {
  const double w = source.cell_width;
  const double h = source.cell_height;
  const double first_column = std::floor(box.west / w);
  const double end_column = std::ceil(box.east / w);
  const double top_row = std::ceil(box.north / h);
  const double bottom_row = std::floor(box.south / h);
  const double columns = std::max(1.0, end_column - first_column);
  const double rows = std::max(1.0, top_row - bottom_row);
  if (columns > 32767 || rows > 32767) {
    throw CommandError("the raster in the new zone would need " + std::to_string(rows) +
                       " rows and " + std::to_string(columns) + " columns, over 32767");
  }
  return make_raster_header(static_cast<int32_t>(rows), static_cast<int32_t>(columns),
                            (first_column + 0.5) * w, (top_row - 0.5) * h, w, h);
}

void check_zone(int zone) {
  if (zone < 1 || zone > 60)
    throw CommandError("UTM zone " + std::to_string(zone) + " is out of range");
}

}  // namespace

namespace {

// The two zones' coordinate systems for `source`.
struct ZoneFrames {
  std::string from;
  std::string to;
  ZoneFrames(const Raster& source, int from_zone, int to_zone)
      : from(utm_definition(from_zone, source.datum, source.short_northings)),
        to(utm_definition(to_zone, source.datum, source.short_northings)) {}
};

// The result's header, without cells.
Raster zone_lattice(const Raster& source, int to_zone, const ZoneFrames& frames) {
  const Box box = moved_box(source, frames.from, frames.to);
  Raster result = lattice_over(box, source);
  result.offsite = source.offsite;
  result.zone = static_cast<int16_t>(to_zone);
  result.datum = source.datum;
  result.short_northings = source.short_northings;
  result.frame_known = source.frame_known;
  result.description = source.description;
  result.palette = source.palette;
  result.first_row = source.first_row;
  result.first_column = source.first_column;
  return result;
}

void check_zones(const Raster& source, int from_zone, int to_zone) {
  check_zone(from_zone);
  check_zone(to_zone);
  if (source.rows <= 0 || source.columns <= 0) throw CommandError("the raster holds no cells");
}

}  // namespace

Raster change_zone(const Raster& source, int from_zone, int to_zone, const Progress& progress) {
  check_zones(source, from_zone, to_zone);
  if (from_zone == to_zone) {
    Raster same = source;
    same.zone = static_cast<int16_t>(to_zone);
    return same;
  }
  const ZoneFrames frames(source, from_zone, to_zone);
  Raster result = zone_lattice(source, to_zone, frames);
  result.cells.assign(result.cell_count(), source.offsite);
  const SourcePositions positions(source, result, frames.to, frames.from);
  sample_through(positions, all_cells(source), result, CellRange{0, result.rows - 1},
                 CellRange{0, result.columns - 1}, progress);
  return result;
}

namespace {

// Cells of a window of the changed raster sampled into `r` (offsite where
// nothing falls) through `positions`.
using SampleWindow = std::function<void(const SourcePositions& positions, CellRange rows,
                                        CellRange columns, Raster& r)>;

// The change of zone of a source whose header is `source_header` as a
// result whose cells wait: `whole` makes the whole result, `sample` the
// cells of a window of it.
bool defer_zone_change(const Raster& source_header, int from_zone, int to_zone,
                       const std::string& description, std::function<Raster()> whole,
                       SampleWindow sample, DeferredRaster& out) {
  check_zones(source_header, from_zone, to_zone);
  if (from_zone == to_zone) return false;
  out.header = zone_lattice(source_header, to_zone, ZoneFrames(source_header, from_zone, to_zone));
  if (!description.empty()) out.header.description = description;
  out.whole = [whole = std::move(whole), description] {
    Raster r = whole();
    if (!description.empty()) r.description = description;
    return r;
  };
  out.window = [sample = std::move(sample), source = header_copy(source_header), from_zone, to_zone,
                whole = out.header](CellRange rows, CellRange columns) {
    const ZoneFrames frames(source, from_zone, to_zone);
    Raster r = derived_header(whole, rows, columns);
    r.cells.assign(r.cell_count(), r.offsite);
    const SourcePositions positions(source, whole, frames.to, frames.from);
    sample(positions, rows, columns, r);
    return r;
  };
  return true;
}

}  // namespace

bool change_zone_deferred(const std::shared_ptr<const Raster>& source, int from_zone, int to_zone,
                          const std::string& description, DeferredRaster& out) {
  return defer_zone_change(
      *source, from_zone, to_zone, description,
      [source, from_zone, to_zone] { return change_zone(*source, from_zone, to_zone); },
      [source](const SourcePositions& positions, CellRange rows, CellRange columns, Raster& r) {
        sample_through(positions, all_cells(*source), r, rows, columns, Progress());
      },
      out);
}

bool change_zone_deferred(const Raster& source_header,
                          const std::shared_ptr<const DeferredRaster>& waiting, int from_zone,
                          int to_zone, const std::string& description, DeferredRaster& out) {
  return defer_zone_change(
      source_header, from_zone, to_zone, description,
      [waiting, from_zone, to_zone] { return change_zone(waiting->whole(), from_zone, to_zone); },
      [waiting, offsite = source_header.offsite](const SourcePositions& positions, CellRange rows,
                                                 CellRange columns, Raster& r) {
        // Only the block of source cells the window's cells fall on is made.
        CellRange source_rows, source_columns;
        source_block(positions, rows, columns, source_rows, source_columns);
        if (source_rows.count() == 0) return;
        const Raster block = waiting->window(source_rows, source_columns);
        if (block.cells.size() != static_cast<size_t>(source_rows.count() * source_columns.count()))
          throw std::logic_error("a window of waiting cells of another size");
        const SourceCells cells{block.cells.data(), static_cast<size_t>(source_columns.count()),
                                source_rows.first, source_columns.first, offsite};
        sample_through(positions, cells, r, rows, columns, Progress());
      },
      out);
}

}  // namespace vorn::host
