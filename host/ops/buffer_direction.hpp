#pragma once
// The bits of a buffer's direction answer: the sides of a data cell the
// buffer grows towards (15: all four).

namespace vorn::host::buffer_direction {

constexpr int kNorth = 1;
constexpr int kEast = 2;
constexpr int kSouth = 4;
constexpr int kWest = 8;

}  // namespace vorn::host::buffer_direction
