#pragma once
// The fixed numbers of the UTM conversions, in one place. Values are carried in
// full double precision as published for each ellipsoid; nothing is read at run
// time. e'^2 = e^2 / (1 - e^2) holds between the two eccentricities of a set.
#include <cstdint>
#include <numbers>

namespace vorn::geodesy {

// Scale factor on the central meridian (dimensionless).
inline constexpr double k0 = 0.9996;
// Added to every easting (metres). There is no false northing in either
// hemisphere: southern latitudes give negative northings.
inline constexpr double false_easting = 500000.0;
// The fixed datum change of this area, whole metres: NAD27 to NAD83 moves a
// point 212 m north and 15 m west; NAD83 to NAD27 the reverse.
inline constexpr int32_t datum_shift_north = 212;
inline constexpr int32_t datum_shift_east = -15;
// Shortened northings are the full ones less this, metres.
inline constexpr int32_t shortened_northing_offset = 4'700'000;

// Degrees to radians (radians per degree, pi / 180 rounded to double).
inline constexpr double deg_to_rad = 0.017453292519943295;
// pi as a double. The central meridian is formed as degrees * pi / 180 in
// extended precision; with this pi the result is bit for bit the same as
// degrees * deg_to_rad for zones 14, 15 and 16, so a point on their central
// meridians has an easting of exactly 500000.
inline constexpr double pi = std::numbers::pi;

// One ellipsoid with the coefficients the forward conversion and the meridian
// arc use. Lengths in metres, the rest dimensionless.
struct Ellipsoid {
  double a;        // semi-major axis (m)
  double e2;       // first eccentricity squared
  double ep2;      // second eccentricity squared, e'^2
  double A0;       // arc coefficient a(1 - e^2/4 - 3e^4/64 - 5e^6/256) (m)
  double A2;       // a(3e^2/8 + 3e^4/32 + 45e^6/1024) (m)
  double A4;       // a(15e^4/256 + 45e^6/1024) (m)
  double A6;       // a(35e^6/3072) (m)
  double ep2_58;   // 58 e'^2
  double ep2_330;  // 330 e'^2
};

// GRS 80 (NAD83): the conversions of the orthophoto and state DRG tools.
inline constexpr Ellipsoid grs80{
    6378137.0,          0.0066943844420425825, 0.006739501254387078, 6367449.1388442125,
    16038.519017028028, 16.832223171520816,    0.021800809706533135, 0.3908910727544505,
    2.224035413947736,
};

// Clarke 1866 (NAD27): the national DRG tool's forward conversion.
inline constexpr Ellipsoid clarke1866{
    6378206.4,          0.0067686579972910995, 0.006814784945915087, 6367399.689313392,
    16216.943811256837, 17.208940000824715,    0.022534769210911326, 0.395257526863075,
    2.2488790321519785,
};

// The further GRS 80 numbers only the inverse conversion uses.
struct InverseConstants {
  double one_minus_e2;    // 1 - e^2
  double a_one_minus_e2;  // a(1 - e^2) (m)
  double ep2_9;           // 9 e'^2
  double ep2_252;         // 252 e'^2
  double ep2_8;           // 8 e'^2
};

inline constexpr InverseConstants grs80_inverse{
    0.9933056155579574, 6335439.2988979835,  0.0606555112894837,
    1.6983543161055437, 0.05391601003509663,
};

// Central meridian of the national DRG tool's fixed zone 15: -93 degrees (rad).
inline constexpr double nad27_central_meridian = -1.6231562043547265;

}  // namespace vorn::geodesy
