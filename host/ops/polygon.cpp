#include "host/ops/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/script/command.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {

namespace {

constexpr long long kMaxCells = 32767;

struct Edge {
  MapPoint a;
  MapPoint b;
  int32_t last_row = 0;
};

}  // namespace

Box bounds(const std::vector<Ring>& rings) {
  Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const Ring& ring : rings) {
    for (const MapPoint& p : ring) {
      box.west = std::min(box.west, p.x);
      box.south = std::min(box.south, p.y);
      box.east = std::max(box.east, p.x);
      box.north = std::max(box.north, p.y);
    }
  }
  if (!(box.west <= box.east)) throw CommandError("the polygon holds no points");
  return box;
}

Raster aligned_raster(const Box& box, double cell) {
  Raster r = aligned_header(box, cell);
  r.cells.assign(r.cell_count(), r.offsite);
  return r;
}

Raster aligned_header(const Box& box, double cell) {
  if (!std::isfinite(cell) || cell <= 0) {
    throw CommandError("cell size " + std::to_string(cell) + " is not a positive number");
  }
  const double first_column = std::floor(box.west / cell);
  const double end_column = std::ceil(box.east / cell);
  const double first_row = std::ceil(box.north / cell);  // index of the north edge
  const double end_row = std::floor(box.south / cell);
  const double columns = std::max(1.0, end_column - first_column);
  const double rows = std::max(1.0, first_row - end_row);
  if (!std::isfinite(columns) || !std::isfinite(rows) || columns > kMaxCells || rows > kMaxCells) {
    throw CommandError("a grid of " + std::to_string(rows) + " rows and " +
                       std::to_string(columns) + " columns at cell size " + std::to_string(cell) +
                       " exceeds 32767 rows or columns");
  }
  return make_raster_header(static_cast<int32_t>(rows), static_cast<int32_t>(columns),
                            (first_column + 0.5) * cell, (first_row - 0.5) * cell, cell, cell);
}

namespace {

// Each edge with the first and last rows whose centres it may cross; a
// one-row margin each way, the exact crossing test is made per row.
struct Span {
  Edge edge;
  int32_t first_row;
};

std::vector<Span> spans_of(const std::vector<Ring>& rings, const PaintLattice& lattice) {
  const double top = lattice.top_y;
  const double h = lattice.cell_height;
  std::vector<Span> spans;
  for (const Ring& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const MapPoint& a = ring[i];
      const MapPoint& b = ring[(i + 1) % ring.size()];
      // The readers refuse such vertices; one that got past them would make
      // NaN crossings, which sort into no order and index no cell.
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
          !std::isfinite(b.y)) {
        throw CommandError("a polygon vertex is not a finite number");
      }
      if (a.y == b.y) continue;  // a horizontal edge crosses no row centre
      const double y_high = std::max(a.y, b.y);
      const double y_low = std::min(a.y, b.y);
      const double r0 = std::floor((top - y_high) / h);
      const double r1 = std::ceil((top - y_low) / h);
      if (r1 < 0 || r0 > lattice.rows - 1) continue;
      const auto first = static_cast<int32_t>(std::max(0.0, r0));
      const auto last = static_cast<int32_t>(std::min<double>(lattice.rows - 1, r1));
      spans.push_back(Span{Edge{a, b, last}, first});
    }
  }
  return spans;
}

// Rows band_first..band_end-1 of the lattice, each written through
// `row_cells(row)`; with `clear` each row is set to offsite first, while in
// the cache, so that every cell is written once.
template <typename RowCells>
void paint_band(const std::vector<Span>& spans, uint8_t value, const PaintLattice& lattice,
                int32_t band_first, int32_t band_end, RowCells row_cells, bool clear) {
  const double top = lattice.top_y;
  const double h = lattice.cell_height;
  const double w = lattice.cell_width;
  // Edges bucketed by the first row of the band they may cross.
  std::vector<std::vector<Edge>> starting(static_cast<size_t>(band_end - band_first));
  for (const Span& span : spans) {
    if (span.edge.last_row < band_first || span.first_row >= band_end) continue;
    starting[static_cast<size_t>(std::max(span.first_row, band_first) - band_first)].push_back(
        span.edge);
  }
  std::vector<Edge> active;
  std::vector<double> crossings;
  for (int32_t row = band_first; row < band_end; ++row) {
    active.erase(std::remove_if(active.begin(), active.end(),
                                [row](const Edge& e) { return e.last_row < row; }),
                 active.end());
    auto& fresh = starting[static_cast<size_t>(row - band_first)];
    active.insert(active.end(), fresh.begin(), fresh.end());
    fresh.clear();
    fresh.shrink_to_fit();
    const double y = top - row * h;
    crossings.clear();
    for (const Edge& e : active) {
      if ((e.a.y > y) != (e.b.y > y)) {
        crossings.push_back(e.a.x + (y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    uint8_t* cells = row_cells(row);
    if (clear) std::fill(cells, cells + lattice.columns, lattice.offsite);
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Cells whose centre x lies in [crossings[i], crossings[i+1]).
      const double from = std::ceil((crossings[i] - lattice.left_x) / w);
      const double to = std::ceil((crossings[i + 1] - lattice.left_x) / w);
      const auto begin = static_cast<int32_t>(std::clamp<double>(from, 0, lattice.columns));
      const auto end = static_cast<int32_t>(std::clamp<double>(to, 0, lattice.columns));
      if (begin < end) std::fill(cells + begin, cells + end, value);
    }
  }
}

PaintLattice lattice_of(const Raster& raster) {
  return PaintLattice{raster.left_x, raster.top_y,   raster.cell_width, raster.cell_height,
                      raster.rows,   raster.columns, raster.offsite};
}

// fill_rings, and with `clear` each row set to offsite first.
void fill_rings_rows(const std::vector<Ring>& rings, uint8_t value, Raster& raster, bool clear) {
  if (raster.rows <= 0 || raster.columns <= 0) return;
  const PaintLattice lattice = lattice_of(raster);
  const std::vector<Span> spans = spans_of(rings, lattice);
  const auto columns = static_cast<size_t>(raster.columns);
  if (clear) {
    // Every cell written once: the bands go to the cells' file as made.
    for_row_writes(
        raster.cells, raster.rows, columns,
        [&](int32_t band_first, int32_t band_end, uint8_t* cells) {
          paint_band(
              spans, value, lattice, band_first, band_end,
              [&](int32_t row) { return cells + static_cast<size_t>(row - band_first) * columns; },
              true);
        });
    return;
  }
  // Bands of rows on their own threads, each with its own active edges.
  for_row_blocks(raster.rows, columns, [&](int32_t band_first, int32_t band_end) {
    paint_band(
        spans, value, lattice, band_first, band_end,
        [&](int32_t row) { return &raster.cells[static_cast<size_t>(row) * columns]; }, clear);
  });
}

}  // namespace

void fill_rings(const std::vector<Ring>& rings, uint8_t value, Raster& raster) {
  fill_rings_rows(rings, value, raster, false);
}

void paint_rings(const std::vector<Ring>& rings, uint8_t value, Raster& raster) {
  fill_rings_rows(rings, value, raster, true);
}

void paint_ring_rows(const std::vector<Ring>& rings, uint8_t value, const PaintLattice& lattice,
                     int32_t first_row, int32_t end_row, uint8_t* out) {
  first_row = std::max(first_row, 0);
  end_row = std::min(end_row, lattice.rows);
  if (first_row >= end_row || lattice.columns <= 0) return;
  const auto columns = static_cast<size_t>(lattice.columns);
  paint_band(
      spans_of(rings, lattice), value, lattice, first_row, end_row,
      [&](int32_t row) { return out + static_cast<size_t>(row - first_row) * columns; }, true);
}

}  // namespace vorn::host
