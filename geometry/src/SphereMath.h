#pragma once

// Internal helpers shared by the projections and the remapper.

#include <algorithm>
#include <cmath>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace geometry {
namespace detail {

// Raises v to lo, then lowers it to hi. Written with comparisons rather than
// std::clamp so that a NaN passes through unchanged: callers rely on seeing
// it rather than a made-up border position.
inline void RaiseThenLower(double& v, double lo, double hi)
{
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
}

// Sign used to choose between the two arc-cosine solutions: -1 only for a
// value below zero; zero, negative zero and NaN count as positive. A
// direction straight behind the view centre therefore gets theta = +pi.
inline double SignOf(double v)
{
    return v < 0.0 ? -1.0 : 1.0;
}

// Unit direction of (theta, phi): X = -sin(phi) (down),
// Y = sin(theta)*cos(phi) (right), Z = cos(theta)*cos(phi) (view centre).
inline Eigen::Vector3d DirectionOf(double theta, double phi)
{
    const double cosPhi = std::cos(phi);
    return Eigen::Vector3d(-std::sin(phi), std::sin(theta) * cosPhi, std::cos(theta) * cosPhi);
}

// Latitude and longitude of a unit direction by arc cosines. Both arguments
// are kept within [-1, 1] against rounding: the cosine of the latitude is
// capped at 1, and once it is, Z / t can come out a hair beyond 1 for a
// direction on or next to the view axis. A direction on the X axis (a pole,
// Y = Z = 0) has every longitude: it takes longitude 0 instead of 0 / 0.
// A NaN direction still gives a NaN longitude.
inline void LatLongOfDirection(double dx, double dy, double dz, double& theta, double& phi)
{
    const double t = std::min(1.0, std::sqrt(dy * dy + dz * dz));
    double c = t == 0.0 ? 1.0 : dz / t;
    RaiseThenLower(c, -1.0, 1.0);
    phi = -SignOf(dx) * std::acos(t);
    theta = SignOf(dy) * std::acos(c);
}

// Rotation by yaw about X, pitch about Y, roll about Z (radians), applied in
// that order: (qZ(roll)*qY(pitch))*qX(yaw). Each factor is Eigen's
// angle-axis quaternion: vector part axis*sin(a*0.5), scalar part cos(a*0.5).
inline Eigen::Quaterniond YawPitchRollQuaternion(double yaw, double pitch, double roll)
{
    const Eigen::Quaterniond qZ(Eigen::AngleAxisd(roll, Eigen::Vector3d::UnitZ()));
    const Eigen::Quaterniond qY(Eigen::AngleAxisd(pitch, Eigen::Vector3d::UnitY()));
    const Eigen::Quaterniond qX(Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitX()));
    return (qZ * qY) * qX;
}

}  // namespace detail
}  // namespace geometry
