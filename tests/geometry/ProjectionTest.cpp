// The contract every projection shares: forward and inverse undo each other
// over the projection's domain, and the limits travel with a copy.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <geometry/Projection.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/ProjectionFishEye.h>
#include <geometry/ProjectionPlanar.h>

#include "GeometryTestSupport.h"

using geometry_test::kNearEquatorTolerance;
using geometry_test::OpenGrid;

// Projection cannot be instantiated, and its virtual destructor lets Make's unique_ptr<Projection>
// destroy each concrete projection through the base pointer.
static_assert(std::is_abstract<Projection>::value, "Projection is an interface");
static_assert(std::has_virtual_destructor<Projection>::value, "deleted through Projection*");

TEST(ProjectionTest, CopyTakesTheLimitsAndClampThetaPhiLeavesThem)
{
    ProjectionPlanar planar(0.5);
    // A local subclass with empty mappings reaches Projection's copy-from-pointer constructor
    // directly, with no subclass fields of its own involved.
    struct Copied : Projection {
        explicit Copied(Projection* other) : Projection(other) {}
        void ThetaPhiToXY(double, double, double&, double&) const override {}
        void XYToThetaPhi(double, double, double&, double&) const override {}
    } copied(&planar);
    // The ±9 bounds are wider than the copied ±π/4 limits, and the checks below show that the
    // limits stay exactly as copied.
    copied.ClampThetaPhi(-9, 9, -9, 9);

    EXPECT_EQ(copied.phiMin, planar.phiMin);
    EXPECT_EQ(copied.phiMax, planar.phiMax);
    EXPECT_EQ(copied.thetaMin, planar.thetaMin);
    EXPECT_EQ(copied.thetaMax, planar.thetaMax);
}

// One parameter set: a factory for a fresh projection, the angle ranges and the position domain
// the round trips may sample, and the tolerance to allow.
struct RoundTripCase {
    std::string name;
    std::function<std::unique_ptr<Projection>()> make;
    double thetaRange;    // angles in (-range, range) map forward and back
    double phiRange;
    bool circleOnly;      // positions are only mapped inside the unit-diameter circle
    double tolerance;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProjectionRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Samples a 25 by 25 grid of cell centres running from 0.02 to 0.98, so no sample lies on a frame
// edge. circleOnly skips points farther than 0.5 from the centre, such as the corner (0.02, 0.02).
TEST_P(ProjectionRoundTrip, InverseThenForwardReturnsThePosition)
{
    const auto projection = GetParam().make();
    for (double x : OpenGrid(0.0, 1.0, 25)) {
        for (double y : OpenGrid(0.0, 1.0, 25)) {
            if (GetParam().circleOnly && std::hypot(x - 0.5, y - 0.5) > 0.5)
                continue;
            double theta, phi, x2, y2;
            // The inverse runs first, so the angles come from a position inside the frame.
            projection->XYToThetaPhi(x, y, theta, phi);
            projection->ThetaPhiToXY(theta, phi, x2, y2);
            EXPECT_NEAR(x2, x, GetParam().tolerance) << "at (" << x << ", " << y << ")";
            EXPECT_NEAR(y2, y, GetParam().tolerance) << "at (" << x << ", " << y << ")";
        }
    }
}

// Samples 21 by 21 angles strictly inside each range, so Equi never reaches exactly ±π or ±π/2.
TEST_P(ProjectionRoundTrip, ForwardThenInverseReturnsTheAngles)
{
    const auto projection = GetParam().make();
    for (double theta : OpenGrid(-GetParam().thetaRange, GetParam().thetaRange, 21)) {
        for (double phi : OpenGrid(-GetParam().phiRange, GetParam().phiRange, 21)) {
            double x, y, theta2, phi2;
            projection->ThetaPhiToXY(theta, phi, x, y);
            projection->XYToThetaPhi(x, y, theta2, phi2);
            EXPECT_NEAR(theta2, theta, GetParam().tolerance) << "at (" << theta << ", " << phi << ")";
            EXPECT_NEAR(phi2, phi, GetParam().tolerance) << "at (" << theta << ", " << phi << ")";
        }
    }
}

// Returns a factory that captures the constructor arguments by value, so each test builds its own
// projection from the same parameters.
template <typename P, typename... Args>
std::function<std::unique_ptr<Projection>()> Make(Args... args)
{
    return [=] { return std::unique_ptr<Projection>(new P(args...)); };
}

// Equirectangular angles range over the whole sphere except the seam and the
// poles (where the longitude is not defined); the others over directions
// they show. The fisheye inverse finds the latitude by an arc cosine.
INSTANTIATE_TEST_SUITE_P(
    EveryProjection, ProjectionRoundTrip,
    ::testing::Values(
        RoundTripCase{"Equi", Make<ProjectionEqui>(), 3.14, 1.57, false, 1e-9},
        RoundTripCase{"AzimutalGnomonic", Make<ProjectionAzimutal>(0.25), 1.0, 1.0, false, 1e-9},
        RoundTripCase{"AzimutalBetween", Make<ProjectionAzimutal>(0.375), 1.0, 1.0, false, 1e-9},
        RoundTripCase{"AzimutalDefault", Make<ProjectionAzimutal>(), 1.3, 1.3, false, 1e-9},
        RoundTripCase{"AzimutalNarrow", Make<ProjectionAzimutal>(0.05), 1.0, 1.0, false, 1e-9},
        RoundTripCase{"AzimutalWide", Make<ProjectionAzimutal>(0.95), 1.3, 1.3, false, 1e-9},
        RoundTripCase{"PlanarNarrow", Make<ProjectionPlanar>(0.3), 0.47, 0.47, false, 1e-9},
        RoundTripCase{"PlanarHalf", Make<ProjectionPlanar>(0.5), 0.78, 0.78, false, 1e-9},
        RoundTripCase{"PlanarWide", Make<ProjectionPlanar>(0.99), 1.5, 1.5, false, 1e-9},
        RoundTripCase{"FishEyeDefault", Make<ProjectionFishEye>(), 0.5, 0.5, true, kNearEquatorTolerance},
        RoundTripCase{"FishEye180", Make<ProjectionFishEye>(1.0), 1.0, 1.0, true, kNearEquatorTolerance},
        RoundTripCase{"FishEye270", Make<ProjectionFishEye>(1.5), 1.3, 1.3, true, kNearEquatorTolerance}),
    [](const ::testing::TestParamInfo<RoundTripCase>& c) { return c.param.name; });
