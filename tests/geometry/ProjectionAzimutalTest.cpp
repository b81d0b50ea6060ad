/*
 * Checks the azimuthal projection, whose single parameter p is clamped to [0.05, 0.95] and sets
 * both a perspective distance and a scale. The constructors, SetParameter and the copy from a
 * pointer are compared bit for bit, so every way of setting p must give the same fields. The
 * mapping tests then pin the frame edge, the centre, the orientation of the image axes and the
 * out-of-zone mark for a ray that misses the sphere.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <geometry/ProjectionAzimutal.h>
#include <geometry/SphereConstants.h>

#include "GeometryTestSupport.h"

using namespace geometry;
using geometry_test::Bits;

namespace {
// Exact bit pattern expected for the scale at the default parameter. Comparing bits rather than
// values catches a last-digit difference between the two ways of building the default.
constexpr std::uint64_t kDefaultScaleBits = 0x400000000BBBD2EDull;
}

// The default constructor must behave exactly as p = 0.5: distance 1 and the same scale bits.
TEST(ProjectionAzimutalTest, DefaultAndHalfGiveTheSameBits)
{
    const ProjectionAzimutal byDefault;
    const ProjectionAzimutal half(0.5);
    EXPECT_EQ(byDefault.distance, 1.0);
    EXPECT_EQ(half.distance, 1.0);
    EXPECT_EQ(Bits(byDefault.scale), kDefaultScaleBits);
    EXPECT_EQ(Bits(half.scale), kDefaultScaleBits);
}

TEST(ProjectionAzimutalTest, DefaultLimitsAreTheWholeSphere)
{
    // No mapping reads them; they are set so that a copy carries no garbage.
    geometry_test::ExpectWholeSphereLimits(ProjectionAzimutal());
}

// The expectations trace the distance as 0 up to p = 0.25, then 4(p − 0.25) up to p = 0.5, and 1
// from there on. For example, 0.3 gives 0.2 and 0.375 gives 0.5.
TEST(ProjectionAzimutalTest, DistanceGoesFromGnomonicToStereographic)
{
    const double cases[][2] = {{0.1, 0.0}, {0.25, 0.0}, {0.3, 0.2},
                               {0.375, 0.5}, {0.5, 1.0}, {0.8, 1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ProjectionAzimutal(c[0]).distance, c[1]) << "p = " << c[0];
}

// EXPECT_FLOAT_EQ allows four single-precision ulps, so only the float-rounded value is pinned. p
// = 0.25 and 0.5 give exactly 1 and 2.
TEST(ProjectionAzimutalTest, ScaleMatchesWhatTheGpuPathBinds)
{
    // The reframe filters bind the scale rounded to single precision.
    const double cases[][2] = {{0.05, 0.15838444}, {0.25, 1.0}, {0.5, 2.0}, {0.95, 25.412413}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(static_cast<float>(ProjectionAzimutal(c[0]).scale),
                        static_cast<float>(c[1]))
            << "p = " << c[0];
}

// Each out-of-range input must give the same bits as building at the bound itself. The 0.96 row
// shows that the upper clamp takes effect just above 0.95.
TEST(ProjectionAzimutalTest, ParameterIsClampedToFivePercentAndNinetyFive)
{
    const double pairs[][2] = {{0.0, 0.05}, {-3.0, 0.05}, {2.0, 0.95}, {0.96, 0.95}};
    for (const auto& pair : pairs) {
        const ProjectionAzimutal clamped(pair[0]);
        const ProjectionAzimutal limit(pair[1]);
        EXPECT_EQ(Bits(clamped.distance), Bits(limit.distance)) << pair[0];
        EXPECT_EQ(Bits(clamped.scale), Bits(limit.scale)) << pair[0];
    }
}

// a is rounded to float and widened back on purpose, as the test name requires. y stays exactly
// 0.5 because phi is 0.
TEST(ProjectionAzimutalTest, ScaleBringsTheFrameEdgeToTheSingleRoundedHalfAngle)
{
    // The half view angle a = p*pi goes through float; the horizon direction
    // at longitude a lands on the right edge of the frame.
    for (double p : {0.05, 0.1, 0.3, 0.375, 0.45, 0.5, 0.7, 0.95}) {
        const ProjectionAzimutal projection(p);
        const double a = static_cast<float>(p * kPi);
        double x, y;
        projection.ThetaPhiToXY(a, 0.0, x, y);
        EXPECT_NEAR(x, 1.0, 1e-14) << "p = " << p;
        EXPECT_EQ(y, 0.5) << "p = " << p;
    }
}

TEST(ProjectionAzimutalTest, SetParameterIgnoresTheIndexAndOverwritesBothFields)
{
    ProjectionAzimutal seven;
    // zero starts at 0.9, so a stale distance or scale would show if SetParameter left either
    // field alone.
    ProjectionAzimutal zero(0.9);
    seven.SetParameter(7, 0.3);
    zero.SetParameter(0, 0.3);
    const ProjectionAzimutal built(0.3);
    EXPECT_EQ(Bits(seven.scale), Bits(built.scale));
    EXPECT_EQ(Bits(seven.distance), Bits(built.distance));
    EXPECT_EQ(Bits(zero.scale), Bits(built.scale));
    EXPECT_EQ(Bits(zero.distance), Bits(built.distance));
}

// The limits are changed first, so finding -0.1 and 0.2 in the copy proves they are taken from the
// source and not reset to the whole sphere.
TEST(ProjectionAzimutalTest, CopyFromPointerTakesLimitsScaleAndDistance)
{
    ProjectionAzimutal source(0.3);
    source.phiMin = -0.1;
    source.thetaMax = 0.2;
    const ProjectionAzimutal copy(&source);
    EXPECT_EQ(copy.scale, source.scale);
    EXPECT_EQ(copy.distance, source.distance);
    EXPECT_EQ(copy.phiMin, -0.1);
    EXPECT_EQ(copy.phiMax, source.phiMax);
    EXPECT_EQ(copy.thetaMin, source.thetaMin);
    EXPECT_EQ(copy.thetaMax, 0.2);
}

TEST(ProjectionAzimutalTest, CentreIsTheViewCentreWithNegativeZeroLatitude)
{
    for (double p : {0.05, 0.375, 0.5, 0.95}) {
        const ProjectionAzimutal projection(p);
        double theta = -1, phi = -1;
        projection.XYToThetaPhi(0.5, 0.5, theta, phi);
        EXPECT_EQ(theta, 0.0);
        // EXPECT_EQ treats -0 and +0 as equal, so signbit pins theta at +0 and phi at -0
        // separately.
        EXPECT_FALSE(std::signbit(theta));
        EXPECT_EQ(phi, 0.0);
        EXPECT_TRUE(std::signbit(phi)) << "phi = -asin(+0)";
    }
}

TEST(ProjectionAzimutalTest, OrientationFollowsTheImageAxes)
{
    // x grows to the right (theta > 0), y downwards (phi < 0).
    struct Case {
        double x, y;
        int thetaSign, phiSign;
    };
    // The last case, below and to the right of the centre, checks both signs at once.
    const Case cases[] = {{0.75, 0.5, +1, 0}, {0.25, 0.5, -1, 0}, {0.5, 0.25, 0, +1},
                          {0.5, 0.75, 0, -1}, {0.9, 0.9, +1, -1}};
    const ProjectionAzimutal projection;
    for (const auto& c : cases) {
        double theta, phi;
        projection.XYToThetaPhi(c.x, c.y, theta, phi);
        // Values within 1e-15 of zero count as zero, so rounding noise on the centre row or column
        // cannot flip a sign.
        const auto sign = [](double v) { return std::abs(v) < 1e-15 ? 0 : (v > 0 ? 1 : -1); };
        EXPECT_EQ(sign(theta), c.thetaSign) << c.x << ", " << c.y;
        EXPECT_EQ(sign(phi), c.phiSign) << c.x << ", " << c.y;
    }
}

TEST(ProjectionAzimutalTest, RayMissingTheSphereIsMarkedOutOfZone)
{
    // Only reachable with a perspective point outside 0..1: with distance 3
    // the discriminant turns negative for r2 > 2.
    ProjectionAzimutal projection;
    // Setting the fields directly bypasses the clamp on p, which would otherwise keep the distance
    // within 0..1.
    projection.distance = 3.0;
    projection.scale = 1.0;
    double theta = 0, phi = 0;
    projection.XYToThetaPhi(1.5, 1.5, theta, phi);  // X = Y = 2, r2 = 8
    EXPECT_EQ(theta, kOutZone);
    EXPECT_EQ(phi, kOutZone);
}
