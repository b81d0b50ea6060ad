#pragma once

// Helpers shared by the geometry tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <geometry/Projection.h>
#include <geometry/SphereConstants.h>

namespace geometry_test {

// Latitudes recovered through an arc cosine of cos(phi) lose half their
// digits next to the equator: acos(1 - 2^-53) is already 1.5e-8 radian
// (4.7e-9 of a frame height). Tests near the equator allow for it.
constexpr double kNearEquatorTolerance = 2e-8;

inline std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// n values spread evenly strictly inside (lo, hi).
inline std::vector<double> OpenGrid(double lo, double hi, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(lo + (hi - lo) * (i + 0.5) / n);
    return v;
}

// One row of a mapping table: the two inputs, the two expected outputs and
// what the row shows.
struct MappingRow {
    double in0, in1;
    double out0, out1;
    const char* why;
};

// Runs one mapping of a projection over the rows.
using Mapping = void (Projection::*)(double, double, double&, double&) const;

inline void ExpectMapping(const Projection& p, Mapping mapping, const std::vector<MappingRow>& rows,
                          double tol)
{
    for (const auto& r : rows) {
        double out0 = -1, out1 = -1;
        (p.*mapping)(r.in0, r.in1, out0, out1);
        EXPECT_NEAR(out0, r.out0, tol) << r.why;
        EXPECT_NEAR(out1, r.out1, tol) << r.why;
    }
}

// theta, phi -> x, y
inline void ExpectForward(const Projection& p, const std::vector<MappingRow>& rows, double tol)
{
    ExpectMapping(p, &Projection::ThetaPhiToXY, rows, tol);
}

// x, y -> theta, phi
inline void ExpectInverse(const Projection& p, const std::vector<MappingRow>& rows, double tol)
{
    ExpectMapping(p, &Projection::XYToThetaPhi, rows, tol);
}

inline void ExpectWholeSphereLimits(const Projection& p)
{
    EXPECT_EQ(p.phiMin, -geometry::kHalfPi);
    EXPECT_EQ(p.phiMax, geometry::kHalfPi);
    EXPECT_EQ(p.thetaMin, -geometry::kPi);
    EXPECT_EQ(p.thetaMax, geometry::kPi);
}

// Component-wise comparison of two quaternions (x, y, z, w).
inline ::testing::AssertionResult QuatNear(const Eigen::Quaterniond& actual,
                                           const Eigen::Quaterniond& expected, double tol)
{
    const double err = (actual.coeffs() - expected.coeffs()).cwiseAbs().maxCoeff();
    if (err <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "actual (" << actual.coeffs().transpose() << ") expected ("
           << expected.coeffs().transpose() << ") max error " << err << " > " << tol;
}

inline ::testing::AssertionResult MatrixNear(const Eigen::Matrix3d& actual,
                                             const Eigen::Matrix3d& expected, double tol)
{
    const double err = (actual - expected).cwiseAbs().maxCoeff();
    if (err <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual\n" << actual << "\nexpected\n" << expected
                                         << "\nmax error " << err << " > " << tol;
}

// Deterministic unit quaternions spread over the sphere of rotations.
inline std::vector<Eigen::Quaterniond> UnitQuaternions(int n, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal;
    std::vector<Eigen::Quaterniond> qs;
    for (int i = 0; i < n; ++i) {
        Eigen::Quaterniond q(normal(gen), normal(gen), normal(gen), normal(gen));
        qs.push_back(q.normalized());
    }
    return qs;
}

// Rotation by `angle` (radians) about X: yaw in this geometry.
inline Eigen::Quaterniond AboutX(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitX()));
}

}  // namespace geometry_test
