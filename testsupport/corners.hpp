#pragma once
// Checks the four corners of a sheet against its edges, in the order every
// tool keeps them: north-east, north-west, south-west, south-east.
#include <gtest/gtest.h>

#include "common/run_state.hpp"

namespace vorn::test {

inline void expect_corners(const SheetCorners& k, double north, double south, double east,
                           double west) {
  EXPECT_EQ(k[0].latitude, north);
  EXPECT_EQ(k[0].longitude, east);
  EXPECT_EQ(k[1].latitude, north);
  EXPECT_EQ(k[1].longitude, west);
  EXPECT_EQ(k[2].latitude, south);
  EXPECT_EQ(k[2].longitude, west);
  EXPECT_EQ(k[3].latitude, south);
  EXPECT_EQ(k[3].longitude, east);
}

}  // namespace vorn::test
