#pragma once
// The raster operations behind the commands, on whole rasters in memory.
// Every result keeps its source's offsite value, zone, datum and northing
// form; cells nothing covers are offsite. Each throws CommandError when its
// input is unusable or the result would exceed 32,767 rows or columns.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/script/progress.hpp"
#include "host/store/grid.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {

// Rows of a raster made a few at a time: rows(first, end, out) writes its
// rows first .. end - 1 into `out`, row `first` at `out`.
using MaskRows = std::function<void(int32_t first, int32_t end, uint8_t* out)>;

// A raster on `like`'s lattice covering its cells `rows` x `columns` (indices
// in `like`, possibly beyond it), all offsite, with `like`'s metadata. Row
// and column numbers continue `like`'s where they fit in 16 bits.
Raster derived_raster(const Raster& like, CellRange rows, CellRange columns);
// The same without cells (an empty cell vector).
Raster derived_header(const Raster& like, CellRange rows, CellRange columns);

// The whole cells whose centres lie in the box: west <= x < east and
// south < y <= north. Parts of the box beyond the raster are offsite.
// With `rows` the source's cells are not read: rows(first, end, out) makes
// its rows first .. end - 1 into `out`.
Raster window_xy(const Raster& source, double top, double bottom, double left, double right,
                 const std::function<void(int32_t, int32_t, uint8_t*)>& rows = {});
// Rows and columns by their numbers (inclusive), padded beyond the raster.
Raster window_rows_columns(const Raster& source, long long first_row, long long last_row,
                           long long first_column, long long last_column,
                           const std::function<void(int32_t, int32_t, uint8_t*)>& rows = {});
// The two in steps: the cells of `source`'s lattice (from its header alone)
// the window takes, checked as above, and those cells cut out of `source`
// (with `rows`, made by it as window_xy's).
void window_ranges_xy(const Raster& source, double top, double bottom, double left, double right,
                      CellRange& rows, CellRange& columns);
void window_ranges_rows_columns(const Raster& source, long long first_row, long long last_row,
                                long long first_column, long long last_column, CellRange& rows,
                                CellRange& columns);
Raster window_cells(const Raster& source, CellRange rows, CellRange columns,
                    const std::function<void(int32_t, int32_t, uint8_t*)>& rows_of = {});
// The rows of window_cells(source, rows, columns, rows_of) made from
// `rows_of` alone, a few at a time; `source` is read for its header only.
MaskRows window_rows(const Raster& source, CellRange rows, CellRange columns, MaskRows rows_of);
// Where a window's cells come from: the result's columns [j0, j1) from the
// source's columns from c0 on, the rest offsite; `width` the window's.
struct WindowColumns {
  size_t width;
  size_t j0;
  size_t j1;
  size_t c0;
};
WindowColumns window_columns(const Raster& source, CellRange columns);
// Rows [first, end) of the window whose first row is source row
// `row_offset` into `out`, from the source's rows s0 on at `in` (rows
// `source_rows` high, `source_width` wide); rows beyond the source offsite.
void copy_window_rows(const WindowColumns& w, uint8_t offsite, int32_t source_rows,
                      size_t source_width, int64_t row_offset, int32_t first, int32_t end,
                      const uint8_t* in, int64_t s0, uint8_t* out);

// New cells of cell size / factor; the outer north-west corner stays where it
// is. Nearest takes the source cell under the new cell's centre; bilinear
// weighs the four nearest centres that are not offsite.
enum class Resampling { nearest, bilinear };
Raster rescale(const Raster& source, double row_factor, double column_factor, Resampling method);
// The same result's header alone, and its cells `rows` x `columns` alone:
// window_cells(rescale(...), rows, columns) made without the whole raster
// (`whole` is the header, with the metadata the result will carry).
Raster rescale_header(const Raster& source, double row_factor, double column_factor);
Raster rescale_window(const Raster& source, const Raster& whole, Resampling method,
                      double row_factor, double column_factor, CellRange rows, CellRange columns);

// For each row (column) of `target`, the row (column) of `source` under its
// centre, or -1 where that lies outside `source`.
std::vector<int32_t> rows_under(const Raster& source, const Raster& target);
std::vector<int32_t> columns_under(const Raster& source, const Raster& target);

// Copies into `target` the source cell under each target cell centre; with
// `fill_only` only where the target is offsite and the source cell is not.
void sample_nearest(const Raster& source, Raster& target, bool fill_only);
// Makes `target`'s cells (its header as it stands): the source cell under
// each cell centre, offsite where there is none.
void sample_nearest_whole(const Raster& source, Raster& target);

// `source` moved onto `base`'s lattice (cell size and cell edges), covering
// the cells whose centres lie within `source`, nearest neighbour.
Raster align_to(const Raster& base, const Raster& source);
// The header (no cells) of align_to's result.
Raster align_header(const Raster& base, const Raster& source);
// When `source` already lies on `base`'s lattice cell for cell, so that
// align_to would give back its own cells, the header align_to would give
// (without cells); otherwise nullopt. Throws as align_to does.
std::optional<Raster> aligned_header(const Raster& base, const Raster& source);

// The base and its overlays on one grid, the base's lattice over their union;
// each cell from the first input whose cell there is not offsite.
Raster mosaic(const std::vector<const Raster*>& inputs, const Progress& progress = Progress());
// When the mosaic of `inputs` lies on the base's own lattice cell for cell
// (no overlay reaches beyond the base), the header mosaic would give
// (without cells); otherwise nullopt. Throws as mosaic does.
std::optional<Raster> mosaic_header_on_base(const std::vector<const Raster*>& inputs);
// Finishes such a mosaic in place: `result` holds that header and the base's
// cells; only the cells the overlays cover are written. The same cells as
// mosaic(base and overlays).
void mosaic_overlays_into(Raster& result, const std::vector<const Raster*>& overlays,
                          const Progress& progress = Progress());

// Mosaics in batches, each batch's result the base of the next: batches[0]
// the first batch's inputs (base first), batches[k] the overlays of batch k.
// The last batch's result, made in one pass, when the batches' lattices nest
// so that it is cell for cell what the batches give one after another;
// otherwise nullopt.
std::optional<Raster> mosaic_of_batches(const std::vector<std::vector<const Raster*>>& batches,
                                        const Progress& progress = Progress());
// The same, and at once, into `then_result`, the mosaic of that result with
// the overlays `then` (the batch after, whose base the result stays), where
// it keeps the result's lattice; `then_result` stays empty otherwise. Both
// come from one pass over the inputs.
std::optional<Raster> mosaic_of_batches(const std::vector<std::vector<const Raster*>>& batches,
                                        const std::vector<const Raster*>& then,
                                        std::optional<Raster>& then_result,
                                        const Progress& progress = Progress());

// Linear map of the lowest..highest value that is not offsite onto
// black..white; offsite cells stay.
Raster stretch(const Raster& source, int black, int white);

// Runs of offsite cells along a row, then along a column, of at most
// `max_gap` cells with data at both ends take the value of the nearer end
// (the western or northern one on a tie).
Raster fill_gaps(const Raster& source, int max_gap);
// The same on `raster`'s own cells, for a source nothing reads again.
Raster fill_gaps_in_place(Raster raster, int max_gap);

// Cells within `radius` cells (centre distance) of a cell that is not
// offsite take the nearest such cell's value. `direction` is a mask of the
// directions the data grows in: 1 north, 2 east, 4 south, 8 west; 15 all.
Raster buffer(const Raster& source, int radius, int direction,
              const Progress& progress = Progress());

// The cells of `source` where `clip` holds `value` (the clip cell under the
// cell's centre); all others offsite.
// With `mask_rows` the clip raster's cells are not read: mask_rows(first,
// end, out) writes its rows first .. end - 1 into `out`, a few at a time.
Raster clip(const Raster& source, const Raster& clip_raster, int value,
            const MaskRows& mask_rows = {});

// The runs of data cells along each row of a raster whose data cells all
// hold one value (a mask): row i's runs are bounds[2k], bounds[2k + 1] (the
// first column and one past the last) for k in row_start[i] ..
// row_start[i + 1] - 1, west to east.
struct RowRuns {
  int32_t rows = 0;
  int32_t columns = 0;
  uint8_t value = 0;  // of the data cells; the offsite value when there are none
  uint8_t offsite = 255;
  std::vector<uint32_t> row_start;
  std::vector<int32_t> bounds;
};
// Those runs of `source` (with `rows`, its rows made by it as in clip);
// nullopt when its data cells hold more than one value, or when they make
// so many runs that the raster is no mask.
std::optional<RowRuns> single_value_runs(const Raster& source, const MaskRows& rows = {},
                                         const Progress& progress = Progress());
// The rows of buffer(source, radius, direction) for such a raster, made from
// its runs alone, a few at a time: the same cells as buffer. Throws as
// buffer does for a radius or direction out of range.
class BufferOfRuns {
 public:
  BufferOfRuns(std::shared_ptr<const RowRuns> runs, int radius, int direction);
  // Rows first .. end - 1 of the result into `out` (row `first` at `out`).
  void operator()(int32_t first, int32_t end, uint8_t* out) const;

 private:
  // The data rows `rows` north of a target row reach it, widened by `west`
  // and `east` columns.
  struct Reach {
    int32_t rows;
    int32_t west;
    int32_t east;
  };
  std::shared_ptr<const RowRuns> runs_;
  std::vector<Reach> reach_;
};
// The rows of clip's result a band at a time, for a result made a few rows
// at a time (clip, clip_in_place, or a reader that never needs it whole).
// Throws as clip does; keeps no reference to either raster (with
// `mask_rows` the clip raster's cells are never read, without it they are
// read through their address).
class ClipRows {
 public:
  ClipRows(const Raster& source, const Raster& clip_raster, int value, MaskRows mask_rows);
  // Rows first .. end - 1 of the result into `out` (row `first` at `out`),
  // from all the source's cells `in`; `out` may be `in`'s own rows.
  void operator()(const uint8_t* in, int32_t first, int32_t end, uint8_t* out) const;

 private:
  std::vector<int32_t> row_map_;
  std::vector<int32_t> column_map_;
  int32_t columns_;
  int32_t mask_rows_count_;
  size_t mask_columns_;
  const uint8_t* mask_cells_;
  MaskRows mask_rows_;
  uint8_t value_;
  uint8_t offsite_;
  bool matchable_;
  int32_t j0_ = 0;
  int32_t j1_ = -1;
  bool one_to_one_ = false;
  ptrdiff_t shift_ = 0;
};

// The same on `raster`'s own cells, for a source nothing reads again.
Raster clip_in_place(Raster raster, const Raster& clip_raster, int value,
                     const MaskRows& mask_rows = {});

// Refuses inputs that cannot share one grid: rasters of different UTM zones.
// Datum and northing form are not compared: a raster made from a vector
// file knows neither, and the result takes those of its base.
void require_same_frame(const Raster& base, const Raster& other, const std::string& what);

}  // namespace vorn::host
