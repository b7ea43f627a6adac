/*
 * Approximates a costly coordinate transformation over a whole lattice by a coarse grid of
 * transformed nodes with bilinear blending between them. The constructor calls build() with ever
 * finer steps; the first to pass its check leaves its nodes in x_ and y_ and clears exact_, which
 * decides the path row() and bounds() take. Nothing changes these members after construction.
 * row() blends one row of positions at a time, while bounds() reads the nodes alone, so a caller
 * can find what part of the source a block of cells needs before making any position.
 */
#include "host/ops/position_grid.hpp"

#include <algorithm>
#include <cmath>

namespace vorn::host {

namespace {

// The first step tried, in cells. A change of zone bends so little over a
// few hundred cells that the check passes at this step almost everywhere.
constexpr int32_t kFirstStep = 64;

// Nodes along an axis of n cells at every step-th cell, the last cell always
// a node.
int32_t node_count(int32_t n, int32_t step) { return (n - 1 + step - 1) / step + 1; }

}  // namespace

PositionGrid::PositionGrid(int32_t rows, int32_t columns,
                           const std::function<double(int32_t)>& centre_x,
                           const std::function<double(int32_t)>& centre_y,
                           const PointTransform& transform, double tolerance)
    : rows_(rows), columns_(columns), centre_x_(centre_x), centre_y_(centre_y) {
  // An empty lattice keeps exact_ true and has no nodes; row() then gives empty vectors, since its
  // columns are clipped to none.
  if (rows <= 0 || columns <= 0) return;
  // Steps run 64, 32, 16, 8, 4, 2. Step 1 is not built: its nodes would be all the centres, which
  // is what the exact path transforms anyway.
  for (int32_t step = kFirstStep; step >= 2; step /= 2) {
    if (build(step, transform, tolerance)) {
      exact_ = false;
      return;
    }
  }
  // The nodes of the last failed attempt are dropped; with exact_ still true nothing reads them.
  x_.clear();
  y_.clear();
}

// The last node is pulled back onto the last cell, so the last square may be shorter than step_.
// With 200 rows and step 64 the nodes lie on rows 0, 64, 128, 192 and 199.
int32_t PositionGrid::node_row(int32_t a) const { return std::min(a * step_, rows_ - 1); }
int32_t PositionGrid::node_column(int32_t b) const { return std::min(b * step_, columns_ - 1); }

bool PositionGrid::build(int32_t step, const PointTransform& transform, double tolerance) {
  // Set before any node is placed, because node_row() and node_column() read step_. Each attempt
  // overwrites what the one before left.
  step_ = step;
  node_rows_ = node_count(rows_, step);
  node_columns_ = node_count(columns_, step);
  const size_t nodes = static_cast<size_t>(node_rows_) * static_cast<size_t>(node_columns_);
  x_.resize(nodes);
  y_.resize(nodes);
  std::vector<int> ok(nodes);
  for (int32_t a = 0; a < node_rows_; ++a) {
    for (int32_t b = 0; b < node_columns_; ++b) {
      // Nodes are stored row by row; bounds() and row() index them the same way.
      const size_t k =
          static_cast<size_t>(a) * static_cast<size_t>(node_columns_) + static_cast<size_t>(b);
      x_[k] = centre_x_(node_column(b));
      y_[k] = centre_y_(node_row(a));
    }
  }
  // All nodes go through in one call, which replaces the target coordinates in x_ and y_ with
  // source positions.
  transform(nodes, x_.data(), y_.data(), ok.data());
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;

  // The middle of every square against the interpolation there.
  const int32_t squares_down = std::max(1, node_rows_ - 1);
  // A lattice one cell wide has a single node across; it still counts as one square, whose two
  // sides coincide.
  const int32_t squares_across = std::max(1, node_columns_ - 1);
  const size_t squares = static_cast<size_t>(squares_down) * static_cast<size_t>(squares_across);
  std::vector<double> mx(squares);
  std::vector<double> my(squares);
  std::vector<int32_t> mi(squares);
  std::vector<int32_t> mj(squares);
  std::vector<int> mok(squares);
  for (int32_t a = 0; a < squares_down; ++a) {
    for (int32_t b = 0; b < squares_across; ++b) {
      const size_t k =
          static_cast<size_t>(a) * static_cast<size_t>(squares_across) + static_cast<size_t>(b);
      const int32_t r0 = node_row(a);
      const int32_t r1 = node_row(std::min(a + 1, node_rows_ - 1));
      const int32_t c0 = node_column(b);
      const int32_t c1 = node_column(std::min(b + 1, node_columns_ - 1));
      // The middle is a whole cell, rounded towards the first node: between rows 192 and 199 it is
      // 195.
      mi[k] = r0 + (r1 - r0) / 2;
      mj[k] = c0 + (c1 - c0) / 2;
      mx[k] = centre_x_(mj[k]);
      my[k] = centre_y_(mi[k]);
    }
  }
  transform(squares, mx.data(), my.data(), mok.data());
  for (size_t k = 0; k < squares; ++k) {
    if (!mok[k]) return false;
    const int32_t i = mi[k];
    const int32_t j = mj[k];
    // The square is found again from the cell by the same division row() uses, so the check tests
    // the very blend row() will give.
    const int32_t a = std::min(i / step_, node_rows_ - 1);
    const int32_t a1 = std::min(a + 1, node_rows_ - 1);
    const int32_t b = std::min(j / step_, node_columns_ - 1);
    const int32_t b1 = std::min(b + 1, node_columns_ - 1);
    const int32_t r0 = node_row(a);
    const int32_t r1 = node_row(a1);
    const int32_t c0 = node_column(b);
    const int32_t c1 = node_column(b1);
    // Weights use the square's real height, not step_: row 195 between 192 and 199 gives 3/7.
    // Where both nodes are the same row the weight is 0, which avoids dividing by zero.
    const double t = r1 > r0 ? static_cast<double>(i - r0) / (r1 - r0) : 0.0;
    const double u = c1 > c0 ? static_cast<double>(j - c0) / (c1 - c0) : 0.0;
    auto at = [&](const std::vector<double>& v, int32_t na, int32_t nb) {
      return v[static_cast<size_t>(na) * static_cast<size_t>(node_columns_) +
               static_cast<size_t>(nb)];
    };
    auto blend = [&](const std::vector<double>& v) {
      const double top = at(v, a, b) + u * (at(v, a, b1) - at(v, a, b));
      const double bottom = at(v, a1, b) + u * (at(v, a1, b1) - at(v, a1, b));
      return top + t * (bottom - top);
    };
    // The error is measured on each axis by itself, in source cells, not as a distance.
    if (std::fabs(blend(x_) - mx[k]) > tolerance || std::fabs(blend(y_) - my[k]) > tolerance)
      return false;
  }
  return true;
}

bool PositionGrid::bounds(int32_t first_row, int32_t last_row, int32_t first_column,
                          int32_t last_column, double& x_low, double& x_high, double& y_low,
                          double& y_high) const {
  if (exact_ || rows_ <= 0 || columns_ <= 0) return false;
  // Every position is a blend, with weights in [0, 1], of the nodes of the
  // square it lies in: the nodes of the squares over the cells bound it.
  const int32_t a0 = std::clamp(std::max(first_row, 0) / step_, 0, node_rows_ - 1);
  // The node after the square's first one closes it on the far side. With 200 rows and step 64,
  // last_row 70 gives 70 / 64 + 1 = 2, the node on row 128.
  const int32_t a1 = std::clamp(std::min(last_row, rows_ - 1) / step_ + 1, 0, node_rows_ - 1);
  const int32_t b0 = std::clamp(std::max(first_column, 0) / step_, 0, node_columns_ - 1);
  const int32_t b1 =
      std::clamp(std::min(last_column, columns_ - 1) / step_ + 1, 0, node_columns_ - 1);
  x_low = y_low = HUGE_VAL;
  x_high = y_high = -HUGE_VAL;
  for (int32_t a = a0; a <= a1; ++a) {
    for (int32_t b = b0; b <= b1; ++b) {
      const size_t k =
          static_cast<size_t>(a) * static_cast<size_t>(node_columns_) + static_cast<size_t>(b);
      x_low = std::min(x_low, x_[k]);
      x_high = std::max(x_high, x_[k]);
      y_low = std::min(y_low, y_[k]);
      y_high = std::max(y_high, y_[k]);
    }
  }
  // A blend can pass its nodes by a few units in the last place (the last
  // column or row, at the far end of the square before it, is such a blend
  // of the node it lies on).
  const double slack =
      1e-6 *
      (1 + std::max({std::fabs(x_low), std::fabs(x_high), std::fabs(y_low), std::fabs(y_high)}));
  // The slack grows with the largest coordinate, as rounding does: positions up to 9999 cells are
  // widened by 0.01 cell.
  x_low -= slack;
  x_high += slack;
  y_low -= slack;
  y_high += slack;
  return true;
}

void PositionGrid::row(int32_t i, int32_t begin, int32_t end, std::vector<double>& x,
                       std::vector<double>& y, std::vector<int>& ok,
                       const PointTransform& exact_transform) const {
  // Columns are clipped to the lattice first, so element 0 belongs to the clipped begin. Row i is
  // not clipped and must lie within the target.
  begin = std::max(begin, 0);
  end = std::min(end, columns_);
  const auto n = static_cast<size_t>(std::max(end - begin, 0));
  x.resize(n);
  y.resize(n);
  // Blended positions all count as valid, since build() accepts no grid with a failed node; only
  // the exact path can change these flags.
  ok.assign(n, 1);
  if (n == 0) return;
  if (exact_) {
    const double row_y = centre_y_(i);
    for (int32_t j = begin; j < end; ++j) {
      x[static_cast<size_t>(j - begin)] = centre_x_(j);
      y[static_cast<size_t>(j - begin)] = row_y;
    }
    exact_transform(n, x.data(), y.data(), ok.data());
    return;
  }
  const int32_t a = std::min(i / step_, node_rows_ - 1);
  const int32_t a1 = std::min(a + 1, node_rows_ - 1);
  const int32_t r0 = node_row(a);
  const int32_t r1 = node_row(a1);
  const double t = r1 > r0 ? static_cast<double>(i - r0) / (r1 - r0) : 0.0;
  const size_t top = static_cast<size_t>(a) * static_cast<size_t>(node_columns_);
  const size_t bottom = static_cast<size_t>(a1) * static_cast<size_t>(node_columns_);
  const int32_t spans = std::max(1, node_columns_ - 1);
  // Starts at the span holding begin. With 129 columns and step 64, column 128 is itself the last
  // node and 128 / 64 = 2 names no span; the limit takes it back to span 1, whose far end it is.
  for (int32_t b = std::min(begin / step_, spans - 1); b < spans; ++b) {
    const int32_t b1 = std::min(b + 1, node_columns_ - 1);
    const int32_t c0 = node_column(b);
    const int32_t c1 = node_column(b1);
    if (c0 >= end) break;
    // The row's positions at the two nodes, then along the row between them.
    const double x0 = x_[top + b] + t * (x_[bottom + b] - x_[top + b]);
    const double y0 = y_[top + b] + t * (y_[bottom + b] - y_[top + b]);
    const double x1 = x_[top + b1] + t * (x_[bottom + b1] - x_[top + b1]);
    const double y1 = y_[top + b1] + t * (y_[bottom + b1] - y_[top + b1]);
    // A span leaves its far node to the next span, and only the last span includes it, so each
    // column is written once: 0 to 63, 64 to 127, and so on.
    const int32_t last = std::min(b1 == node_columns_ - 1 ? c1 : c1 - 1, end - 1);
    for (int32_t j = std::max(c0, begin); j <= last; ++j) {
      const double u = c1 > c0 ? static_cast<double>(j - c0) / (c1 - c0) : 0.0;
      x[static_cast<size_t>(j - begin)] = x0 + u * (x1 - x0);
      y[static_cast<size_t>(j - begin)] = y0 + u * (y1 - y0);
    }
  }
}

}  // namespace vorn::host
