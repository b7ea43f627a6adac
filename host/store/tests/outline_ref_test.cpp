// The outline belongs to the very cells it was rasterised into: a moved
// raster keeps it, a copy starts without it, a raster assigned to itself is
// unchanged.
#include <gtest/gtest.h>

#include <memory>

#include "host/store/outline.hpp"
#include "host/store/raster.hpp"

namespace vorn::host {
namespace {

TEST(OutlineRef, MovesKeepItCopiesDropItSelfAssignmentKeepsIt) {
  Raster r = make_raster(2, 2, 0.5, 1.5, 1, 1);
  r.outline = OutlineRef(std::make_shared<Outline>());
  const Outline* outline = r.outline.get();
  ASSERT_NE(outline, nullptr);

  Raster copy = r;
  EXPECT_EQ(copy.outline.get(), nullptr);
  Raster assigned;
  assigned.outline = OutlineRef(std::make_shared<Outline>());
  assigned = r;
  EXPECT_EQ(assigned.outline.get(), nullptr);

  Raster& same = r;
  r = same;
  EXPECT_EQ(r.outline.get(), outline);

  Raster moved = std::move(r);
  EXPECT_EQ(moved.outline.get(), outline);
}

}  // namespace
}  // namespace vorn::host
