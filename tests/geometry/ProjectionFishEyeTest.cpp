/*
 * Checks the fisheye projection, in which the distance from the frame centre grows in proportion
 * to the angle from the view centre. fov sets the lens width: 0.5 gives a 90-degree lens and 1.0 a
 * 180-degree lens. The forward mapping has no out-of-zone mark. The inverse maps only the disc of
 * diameter 1 and marks every point outside it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <geometry/ProjectionFishEye.h>
#include <geometry/SphereConstants.h>

#include "GeometryTestSupport.h"

using namespace geometry;
using namespace geometry_test;

namespace {
const double kQuarter = kPi / 4;
}

TEST(ProjectionFishEyeTest, ConstructorsSetFovAndTheWholeSphere)
{
    EXPECT_EQ(ProjectionFishEye().fov, 0.5);
    EXPECT_EQ(ProjectionFishEye(1.0).fov, 1.0);
    ExpectWholeSphereLimits(ProjectionFishEye(1.0));
}

TEST(ProjectionFishEyeTest, ThetaPhiToXYIsEquidistantFromTheCentre)
{
    // With fov 0.5, 45 degrees reaches radius 0.5, so 22.5 degrees lands at 0.25. 90 degrees lands
    // at x = 1.5 and is left unclamped.
    ExpectForward(ProjectionFishEye(), {
        {0, 0, 0.5, 0.5, "view centre"},
        {kQuarter, 0, 1, 0.5, "45 degrees right: on the circle of a 90 degree lens"},
        {0, kQuarter, 0.5, 0, "45 degrees up: top of the circle"},
        {-kQuarter / 2, 0, 0.25, 0.5, "22.5 degrees left: half way"},
        {kHalfPi, 0, 1.5, 0.5, "beyond the lens: outside the circle, no mark"},
    }, 1e-15);
    ExpectForward(ProjectionFishEye(1.0), {
        {kHalfPi, 0, 1, 0.5, "90 degrees right on a 180 degree lens"},
    }, 1e-15);
}

TEST(ProjectionFishEyeTest, XYToThetaPhiMapsTheDiscAndMarksTheRest)
{
    // A radius of exactly 0.5 is still mapped, while 1e-12 beyond it is marked, so the rim test is
    // inclusive.
    ExpectInverse(ProjectionFishEye(), {
        {0.5, 0.5, 0, 0, "centre"},
        {1.0, 0.5, kQuarter, 0, "right rim: radius exactly 0.5 is still mapped"},
        {0.5, 0.0, 0, kQuarter, "top rim"},
        {0.5, 1.0, 0, -kQuarter, "bottom rim"},
        {1.0, 1.0, kOutZone, kOutZone, "corner: outside the circle"},
        {0.5, 1.0 + 1e-12, kOutZone, kOutZone, "just outside the bottom rim"},
    }, 1e-15);
}

TEST(ProjectionFishEyeTest, CentreGivesNegativeZeroLatitude)
{
    double theta = -1, phi = -1;
    ProjectionFishEye().XYToThetaPhi(0.5, 0.5, theta, phi);
    // signbit is checked separately because EXPECT_EQ cannot tell -0 from +0.
    EXPECT_EQ(theta, 0.0);
    EXPECT_FALSE(std::signbit(theta));
    EXPECT_EQ(phi, 0.0);
    EXPECT_TRUE(std::signbit(phi));
}
