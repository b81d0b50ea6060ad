/*
 * Checks the equirectangular projection, which maps the whole sphere linearly onto the frame, with
 * theta running across and phi running downwards. The forward direction wraps a longitude by at
 * most one turn and then clamps both coordinates. The inverse is plain linear scaling with no
 * clamp.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <geometry/ProjectionEqui.h>
#include <geometry/SphereConstants.h>

#include "GeometryTestSupport.h"

using namespace geometry;
using namespace geometry_test;

TEST(ProjectionEquiTest, ConstructorSetsTheWholeSphere)
{
    ExpectWholeSphereLimits(ProjectionEqui());
}

TEST(ProjectionEquiTest, ThetaPhiToXYWrapsOnceAndClamps)
{
    // For example, theta 7 loses one turn to about 0.717 and lands at x ≈ 0.614. Theta -10 gains
    // one turn to about -3.72, which is still below -π, so x is clamped to 0.
    ExpectForward(ProjectionEqui(), {
        {0, 0, 0.5, 0.5, "view centre"},
        {kPi, 0, 1, 0.5, "right edge of the seam"},
        {-kPi, 0, 0, 0.5, "left edge of the seam"},
        {kPi + 0.25, 0, (0.25 - kPi) / kTwoPi + 0.5, 0.5, "just past the seam wraps to the left"},
        {-kPi - 0.25, 0, (kPi - 0.25) / kTwoPi + 0.5, 0.5, "just before the seam wraps to the right"},
        {7, 0, ((7 - kTwoPi) / kPi + 1) / 2, 0.5, "above pi: one turn subtracted"},
        {-10, 0, 0, 0.5, "one turn added is still below -pi: clamped to 0"},
        {3 * kPi + 1, 0, 1, 0.5, "one turn subtracted is still above pi: clamped to 1"},
        {0, kHalfPi, 0.5, 0, "north pole"},
        {0, -kHalfPi, 0.5, 1, "south pole"},
        {0, 2, 0.5, 0, "beyond the north pole: clamped"},
        {0, -2, 0.5, 1, "beyond the south pole: clamped"},
        {kHalfPi, 0.5, 0.75, (kHalfPi - 0.5) / kPi, "right, above the horizon"},
    }, 1e-15);
}

TEST(ProjectionEquiTest, ThetaPhiToXYPassesNaNThroughTheClamps)
{
    // A NaN coordinate passes the clamps unchanged, while the other coordinate is still mapped
    // normally.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ProjectionEqui p;
    double x = 0, y = 0;
    p.ThetaPhiToXY(nan, 0.0, x, y);
    EXPECT_TRUE(std::isnan(x));
    EXPECT_EQ(y, 0.5);
    p.ThetaPhiToXY(0.0, nan, x, y);
    EXPECT_EQ(x, 0.5);
    EXPECT_TRUE(std::isnan(y));
}

TEST(ProjectionEquiTest, XYToThetaPhiIsLinearAndUnclamped)
{
    // x = 1.5 gives theta 2π and y = -0.5 gives phi π, so the inverse does not enforce the limits.
    ExpectInverse(ProjectionEqui(), {
        {0, 0, -kPi, kHalfPi, "top left corner"},
        {1, 1, kPi, -kHalfPi, "bottom right corner"},
        {0.5, 0.5, 0, 0, "centre"},
        {0.75, 0.25, kHalfPi, kHalfPi / 2, "right, up"},
        {1.5, -0.5, 2 * kPi, kPi, "outside the frame: angles outside the limits"},
    }, 1e-15);
}
