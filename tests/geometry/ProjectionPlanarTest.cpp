/*
 * Checks the planar projection, whose fov scales the limits to ±fov·π/2 in both directions. The
 * forward mapping clamps theta and phi onto those limits, yet y can still leave the picture away
 * from the centre column. The inverse reaches the limits exactly at the frame edges. A zero fov
 * turns every output into NaN.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <geometry/ProjectionPlanar.h>
#include <geometry/SphereConstants.h>

#include "GeometryTestSupport.h"

using namespace geometry;
using namespace geometry_test;

namespace {
const double kQuarter = kPi / 4;
}

TEST(ProjectionPlanarTest, LimitsFollowTheFieldOfView)
{
    const ProjectionPlanar byDefault;
    const ProjectionPlanar half(0.5);
    EXPECT_EQ(byDefault.fov, 1.0);
    EXPECT_EQ(byDefault.thetaMax, kHalfPi);
    EXPECT_EQ(byDefault.phiMin, -kHalfPi);
    EXPECT_EQ(half.fov, 0.5);
    EXPECT_EQ(half.thetaMin, -kHalfPi * 0.5);
    EXPECT_EQ(half.thetaMax, kHalfPi * 0.5);
    EXPECT_EQ(half.phiMin, -kHalfPi * 0.5);
    EXPECT_EQ(half.phiMax, kHalfPi * 0.5);
}

TEST(ProjectionPlanarTest, ThetaPhiToXYOnAPictureOfNinetyDegrees)
{
    // With fov 0.5 the picture spans ±π/4. Inputs of 1.2 and -3 are clamped onto the right and
    // left edges.
    ExpectForward(ProjectionPlanar(0.5), {
        {0, 0, 0.5, 0.5, "centre"},
        {kQuarter, 0, 1, 0.5, "right edge"},
        {-kQuarter, 0, 0, 0.5, "left edge"},
        {1.2, 0, 1, 0.5, "beyond the right edge: clamped onto it"},
        {-3, 0, 0, 0.5, "far left: clamped onto the left edge"},
        {0, kQuarter, 0.5, 0, "top edge"},
        {0, -1.4, 0.5, 1, "below the bottom edge: clamped onto it"},
        // Off the centre column the height grows by 1/cos(theta): y is not
        // clamped and leaves the picture.
        {kQuarter, kQuarter, 1, 0.5 - 0.5 / std::cos(kQuarter), "top right lies above the picture"},
    }, 1e-15);
}

TEST(ProjectionPlanarTest, XYToThetaPhiReachesTheLimitsAtTheEdges)
{
    // At the bottom left corner phi is -atan(cos(π/4)), about -0.615, not -π/4. This matches the
    // 1/cos(theta) growth of the height seen in the forward test.
    ExpectInverse(ProjectionPlanar(0.5), {
        {1.0, 0.5, kQuarter, 0, "right edge"},
        {0.5, 0.0, 0, kQuarter, "top edge"},
        {0.0, 1.0, -kQuarter, -std::atan(std::cos(kQuarter)), "bottom left corner"},
    }, 1e-15);
}

TEST(ProjectionPlanarTest, ZeroFieldOfViewGivesNaNEverywhere)
{
    // Every direction, including the view centre (0, 0), must give NaN in both coordinates.
    const ProjectionPlanar p(0.0);
    const double angles[][2] = {{0, 0}, {0.3, -0.2}, {-2, 1}, {kPi, kHalfPi}};
    for (const auto& a : angles) {
        double x = 0, y = 0;
        p.ThetaPhiToXY(a[0], a[1], x, y);
        EXPECT_TRUE(std::isnan(x)) << a[0] << ", " << a[1];
        EXPECT_TRUE(std::isnan(y)) << a[0] << ", " << a[1];
    }
}
