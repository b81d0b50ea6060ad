#pragma once

// Constants shared by every projection and rotation of the sphere geometry.
// The values are the doubles nearest to the exact ones; each mapping uses
// these very values (a division by pi is a multiplication by kInvPi), so
// results are reproducible to the bit.
namespace geometry {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kInvPi = 0.3183098861837907;
constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi

// Theta and phi of a position that a projection cannot map (the kernels'
// OUT_ZONE). Callers pass it on without testing for it.
constexpr double kOutZone = 100000.0;

}  // namespace geometry
