#pragma once
// Coordinates read from files: a NaN, an infinity or a value no map reaches
// is refused where it is read, with the file named, before any raster
// arithmetic meets it.
#include <string>
#include <string_view>

namespace vorn::host {

// Metres; a thousand times the largest UTM northing, and small enough that
// differences, sums and cell counts of such values stay exact enough and finite.
inline constexpr double kMaxCoordinate = 1.0e9;

// Finite and within kMaxCoordinate of zero.
bool usable_coordinate(double metres);

// The value as a message shows it ("nan", "-inf", "1e+308", "4870000.25").
std::string coordinate_text(double metres);

// Throws CommandError "<where>: <what> <value> is not a finite number" or
// "... lies beyond +/-1e9 m" unless usable_coordinate.
void check_coordinate(double metres, std::string_view where, std::string_view what);

}  // namespace vorn::host
