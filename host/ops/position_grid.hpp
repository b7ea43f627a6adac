#pragma once
// Where the cell centres of one lattice fall on another, through a smooth
// coordinate transformation that is costly per point (a change of UTM zone).
// The transformation runs exactly at every `step`-th centre of each row and
// column; the centres between are interpolated bilinearly. The step halves
// until the interpolation error, checked at the middle of every grid square,
// is below `tolerance` cells, so the positions match a transformation of
// every centre to far less than a cell. Only the grid's own points are
// checked for failing to transform: the transformation must be defined over
// the whole lattice where it is defined at the grid, as a change of UTM zone
// is.
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn::host {

// Transforms n points in place: x[k], y[k] from the target's coordinates to
// positions (in cells, see grid.hpp) on the source; ok[k] 0 where the
// point does not transform.
using PointTransform = std::function<void(size_t n, double* x, double* y, int* ok)>;

class PositionGrid {
 public:
  // The grid for a target of rows x columns cells; `centre_x(j)` and
  // `centre_y(i)` give the target's cell centres. When no step down to 1
  // meets the tolerance, or a node does not transform, exact() is true and
  // row() transforms every centre.
  PositionGrid(int32_t rows, int32_t columns, const std::function<double(int32_t)>& centre_x,
               const std::function<double(int32_t)>& centre_y, const PointTransform& transform,
               double tolerance);

  // Source positions of the centres of target row i, columns [0, columns):
  // from the grid, or by `exact_transform` when exact() (which must then be
  // safe to call from the calling thread).
  void row(int32_t i, std::vector<double>& x, std::vector<double>& y, std::vector<int>& ok,
           const PointTransform& exact_transform) const {
    row(i, 0, columns_, x, y, ok, exact_transform);
  }
  // The same for columns [begin, end) only, element k for column begin + k.
  void row(int32_t i, int32_t begin, int32_t end, std::vector<double>& x, std::vector<double>& y,
           std::vector<int>& ok, const PointTransform& exact_transform) const;

  // Bounds of the positions row() gives for rows [first_row, last_row] and
  // columns [first_column, last_column] (within the target): every x and y
  // lies in [x_low, x_high] and [y_low, y_high], the interpolation's
  // rounding included. False, with nothing set, when exact().
  bool bounds(int32_t first_row, int32_t last_row, int32_t first_column, int32_t last_column,
              double& x_low, double& x_high, double& y_low, double& y_high) const;

  bool exact() const { return exact_; }
  int32_t step() const { return step_; }

 private:
  bool build(int32_t step, const PointTransform& transform, double tolerance);
  int32_t node_row(int32_t a) const;
  int32_t node_column(int32_t b) const;

  int32_t rows_;
  int32_t columns_;
  std::function<double(int32_t)> centre_x_;
  std::function<double(int32_t)> centre_y_;
  int32_t step_ = 1;
  int32_t node_rows_ = 0;
  int32_t node_columns_ = 0;
  std::vector<double> x_;  // node positions, node_rows_ x node_columns_
  std::vector<double> y_;
  bool exact_ = true;
};

}  // namespace vorn::host
