#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <geometry/EquiRemaper.h>
#include <geometry/QuatInterpolation.h>
#include <geometry/SphereConstants.h>

#include "GeometryTestSupport.h"

using Eigen::Quaterniond;
using namespace geometry;
using geometry_test::AboutX;
using geometry_test::QuatNear;
using geometry_test::UnitQuaternions;

static_assert(alignof(QuatInterpolation) >= alignof(Quaterniond),
              "the quaternion member keeps its alignment on the stack");

namespace {

// The keyframe smoothing runs on t in 0..1 (single precision).
const float kTimes[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 0.9f, 1.0f};

// Quaternion with the exact dot product c with the identity.
Quaterniond WithDotToIdentity(double c)
{
    return Quaterniond(c, std::sqrt(1.0 - c * c), 0.0, 0.0);
}

// Rotation angle about X of a quaternion close to a rotation about X.
double AngleAboutX(const Quaterniond& q)
{
    return 2.0 * std::atan2(q.x(), q.w());
}

class QuatInterpolationTest : public ::testing::Test {
protected:
    QuatInterpolation qi;
};

}  // namespace

TEST_F(QuatInterpolationTest, FromEulerAngleTakesDegreesYawPitchRoll)
{
    const double h = std::sqrt(0.5);
    struct Case {
        std::vector<double> ypr;
        Quaterniond expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, Quaterniond(1, 0, 0, 0)},
        {{90, 0, 0}, Quaterniond(h, h, 0, 0)},   // quarter turn about X
        {{0, 90, 0}, Quaterniond(h, 0, h, 0)},   // about Y
        {{0, 0, 90}, Quaterniond(h, 0, 0, h)},   // about Z
        {{360, 0, 0}, Quaterniond(-1, 0, 0, 0)}, // a full turn flips the sign
        {{90, 90, 0}, Quaterniond(0.5, 0.5, 0.5, -0.5)},  // qY*qX: pitch after yaw
    };
    for (const auto& c : cases)
        EXPECT_TRUE(QuatNear(qi.QuatFromEulerAngle(c.ypr), c.expected, 1e-15));

    // Same rotation as the remapper's, to the bit, once in radians.
    const EquiRemaper remaper;
    for (double yaw : {-170.0, 0.0, 33.0})
        for (double pitch : {-80.0, 12.5})
            for (double roll : {-45.0, 0.0, 179.0}) {
                const Quaterniond q = qi.QuatFromEulerAngle({yaw, pitch, roll});
                const Quaterniond r = remaper.getRotQuatFromEulerAngles(
                    yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad);
                EXPECT_EQ(q.coeffs(), r.coeffs());
            }
}

TEST_F(QuatInterpolationTest, SlerpIsEigensAndTakesTheShorterArc)
{
    for (const auto& a0 : UnitQuaternions(10)) {
        for (float t : kTimes) {
            Quaterniond a = a0, same = a0;
            EXPECT_TRUE(QuatNear(qi.Slerp(a, same, t), a0, 1e-15));
        }
        Quaterniond a = a0;
        Quaterniond minus(-a0.w(), -a0.x(), -a0.y(), -a0.z());
        EXPECT_TRUE(QuatNear(qi.Slerp(a, minus, 0.5f), a0, 1e-15));
        EXPECT_EQ(minus.coeffs(), -a0.coeffs());  // arguments unchanged
    }
    const auto qs = UnitQuaternions(20, 3);
    for (size_t i = 0; i + 1 < qs.size(); ++i) {
        Quaterniond a = qs[i], b = qs[i + 1];
        for (float t : kTimes) {
            EXPECT_EQ(qi.Slerp(a, b, t).coeffs(), a.slerp(static_cast<double>(t), b).coeffs());
            EXPECT_NEAR(qi.Slerp(a, b, t).norm(), 1.0, 1e-12);
        }
    }
}

TEST_F(QuatInterpolationTest, SlerpNoInvertRunsTheLongerArc)
{
    // Keys a full turn apart (yaw 0 and 360) pass through the half turn.
    const Quaterniond start = qi.QuatFromEulerAngle({0, 0, 0});
    const Quaterniond fullTurn = qi.QuatFromEulerAngle({360, 0, 0});
    EXPECT_TRUE(QuatNear(qi.SlerpNoInvert(start, fullTurn, 0.5f), Quaterniond(0, 1, 0, 0), 1e-7));

    // Yaw 0 to 300 degrees: the quaternions' dot is cos(150 deg) < 0, so the
    // path goes forward through 150 degrees rather than back through -30.
    const Quaterniond to300 = AboutX(300 * kDegToRad);
    struct Case {
        float t;
        double yawDegrees;
    };
    for (const Case& c : {Case{0.25f, 75}, Case{0.5f, 150}, Case{0.75f, 225}}) {
        const Quaterniond q = qi.SlerpNoInvert(start, to300, c.t);
        EXPECT_NEAR(AngleAboutX(q) * kRadToDeg, c.yawDegrees, 1e-4) << "t = " << c.t;
    }
}

TEST_F(QuatInterpolationTest, SlerpNoInvertDecidesOnTheSinglePrecisionDot)
{
    // Dot products are compared as floats against 0.95f, strictly: a double
    // dot just below 0.95 that rounds to 0.95f is blended linearly.
    struct Case {
        double dot;
        bool linear;
    };
    const Case cases[] = {
        {0.9499999, false},    // a float below 0.95f: spherical
        {0.94999999, true},    // rounds to 0.95f: linear
        {0.95, true},
        {0.99, true},
        {1.0, true},           // a = b
        {-0.94999999, true},   // the negative side, without a flip
        {-0.9499999, false},
        {0.2, false},
    };
    const Quaterniond a = Quaterniond::Identity();
    for (const auto& c : cases) {
        const Quaterniond b = WithDotToIdentity(c.dot);
        ASSERT_EQ(a.dot(b), c.dot);
        const Quaterniond result = qi.SlerpNoInvert(a, b, 0.25f);
        const Quaterniond linear = qi.NlerpNoInvert(a, b, 0.25f);
        // Exact spherical point at a quarter of the angle.
        const double angle = 2.0 * std::acos(c.dot);
        const Quaterniond spherical(std::cos(angle / 8), std::sin(angle / 8), 0, 0);
        if (c.linear) {
            EXPECT_EQ(result.coeffs(), linear.coeffs()) << "dot " << c.dot;
        } else {
            EXPECT_NE(result.coeffs(), linear.coeffs()) << "dot " << c.dot;
            EXPECT_TRUE(QuatNear(result, spherical, 1e-6)) << "dot " << c.dot;
        }
    }
}

TEST_F(QuatInterpolationTest, NoInvertResultsAreUnitWithFloatAccuracy)
{
    const auto qs = UnitQuaternions(30, 5);
    for (size_t i = 0; i + 3 < qs.size(); ++i) {
        for (float t : kTimes) {
            EXPECT_NEAR(qi.SlerpNoInvert(qs[i], qs[i + 1], t).norm(), 1.0, 1e-6);
            EXPECT_NEAR(qi.NlerpNoInvert(qs[i], qs[i + 1], t).norm(), 1.0, 1e-15);
            // Three single-precision slerps in a row.
            EXPECT_NEAR(qi.SquadNoInvert(qs[i], qs[i + 1], qs[i + 2], qs[i + 3], t).norm(), 1.0, 5e-6);
        }
    }
}

TEST_F(QuatInterpolationTest, SquadsPassThroughTheirKeys)
{
    const auto qs = UnitQuaternions(24, 9);
    for (size_t i = 0; i + 3 < qs.size(); i += 4) {
        Quaterniond q1 = qs[i], a = qs[i + 1], b = qs[i + 2], q2 = qs[i + 3];
        EXPECT_TRUE(QuatNear(qi.SquadNoInvert(q1, a, b, q2, 0.0f), q1, 1e-6));
        EXPECT_TRUE(QuatNear(qi.SquadNoInvert(q1, a, b, q2, 1.0f), q2, 1e-6));
        // Eigen's slerp may end on -q2, the same rotation.
        EXPECT_TRUE(QuatNear(qi.Squad(q1, a, b, q2, 0.0f), q1, 1e-12));
        EXPECT_NEAR(std::abs(qi.Squad(q1, a, b, q2, 1.0f).dot(q2)), 1.0, 1e-12);
    }
}

TEST_F(QuatInterpolationTest, SplineThroughEvenKeysFollowsTheSlerp)
{
    const Quaterniond q = UnitQuaternions(1, 13)[0];
    EXPECT_TRUE(QuatNear(qi.Spline(q, q, q), q, 1e-7));

    // Keys one radian apart about one axis: the control points are the keys
    // themselves and the squad between two keys turns at constant speed.
    // (Keys closer than about 36 degrees are blended linearly instead.)
    const Quaterniond k0 = AboutX(0), k1 = AboutX(1), k2 = AboutX(2), k3 = AboutX(3);
    const Quaterniond s1 = qi.Spline(k0, k1, k2);
    const Quaterniond s2 = qi.Spline(k1, k2, k3);
    EXPECT_TRUE(QuatNear(s1, k1, 1e-7));
    EXPECT_TRUE(QuatNear(s2, k2, 1e-7));
    for (float t : kTimes)
        EXPECT_NEAR(AngleAboutX(qi.SquadNoInvert(k1, s1, s2, k2, t)), 1.0 + t, 1e-6) << t;
}

TEST_F(QuatInterpolationTest, SplineOfUnevenKeysOnOneAxis)
{
    // About one axis the control point of key a1 between a0 and a2 is the
    // rotation by a1 - ((a0 - a1) + (a2 - a1)) / 4: it leans away from the
    // nearer neighbour.
    const double cases[][3] = {{0, 1, 1.5}, {0, 0.5, 2}, {-1, 0.2, 0.4}, {2, 1, -1.5}};
    for (const auto& c : cases) {
        const double expected = c[1] - ((c[0] - c[1]) + (c[2] - c[1])) / 4;
        const Quaterniond s = qi.Spline(AboutX(c[0]), AboutX(c[1]), AboutX(c[2]));
        EXPECT_TRUE(QuatNear(s, AboutX(expected), 1e-7)) << c[0] << ", " << c[1] << ", " << c[2];
    }
}

TEST_F(QuatInterpolationTest, LogAndExpAreInverse)
{
    const double h = std::sqrt(0.5);
    EXPECT_EQ(qi.QuatLog(Quaterniond::Identity()).coeffs(), Eigen::Vector4d::Zero());
    EXPECT_EQ(qi.QuatExp(Quaterniond(0, 0, 0, 0)).coeffs(), Quaterniond::Identity().coeffs());

    const Quaterniond quarter(h, h, 0, 0);
    const Quaterniond log = qi.QuatLog(quarter);
    EXPECT_TRUE(QuatNear(log, Quaterniond(0, kPi / 4, 0, 0), 1e-7));
    EXPECT_TRUE(QuatNear(qi.QuatExp(log), quarter, 1e-7));

    for (const auto& q : UnitQuaternions(40, 17)) {
        const Quaterniond l = qi.QuatLog(q);
        EXPECT_EQ(l.w(), 0.0);
        EXPECT_TRUE(QuatNear(qi.QuatExp(l), q, 1e-6));
    }
}

TEST_F(QuatInterpolationTest, LogKeepsTheVectorWhereTheFloatSineIsNotPositive)
{
    // Next to the half turn the angle rounds up to float(pi) > pi, whose
    // float sine is negative: the vector part is copied unscaled.
    const double w = -0.9999999999999999;  // -1 + 2^-53
    const Quaterniond nearHalfTurn(w, std::sqrt(1 - w * w), 0, 0);
    const Quaterniond l = qi.QuatLog(nearHalfTurn);
    EXPECT_EQ(l.w(), 0.0);
    EXPECT_EQ(l.x(), nearHalfTurn.x());

    // |w| >= 1 (or NaN): the vector part is copied.
    const Quaterniond overOne(1.5, 0.25, 0, 0);
    EXPECT_EQ(qi.QuatLog(overOne).x(), 0.25);
}

TEST_F(QuatInterpolationTest, NlerpNegatesTheCallersSecondQuaternion)
{
    Quaterniond a = Quaterniond::Identity();
    Quaterniond far(-0.8, 0.6, 0, 0);  // dot -0.8: the other sign is nearer
    const Quaterniond farBefore = far;
    const Quaterniond result = qi.Nlerp(a, far, 0.5f);
    EXPECT_EQ(far.coeffs(), -farBefore.coeffs());
    EXPECT_EQ(result.coeffs(), qi.NlerpNoInvert(a, far, 0.5f).coeffs());
    EXPECT_GT(result.w(), 0.9);

    Quaterniond near(0.8, 0.6, 0, 0);
    qi.Nlerp(a, near, 0.5f);
    EXPECT_EQ(near.coeffs(), Quaterniond(0.8, 0.6, 0, 0).coeffs());
}

TEST_F(QuatInterpolationTest, NlerpOfOppositeQuaternionsHasNoDirection)
{
    const Quaterniond a = Quaterniond::Identity();
    const Quaterniond minus(-1, 0, 0, 0);
    EXPECT_TRUE(std::isnan(qi.NlerpNoInvert(a, minus, 0.5f).w()));
    EXPECT_TRUE(std::isnan(qi.Bisect(a, minus).w()));
}

TEST_F(QuatInterpolationTest, BisectDoubleArcAndBezierOnOneAxis)
{
    // Rotations about one axis behave like their angles.
    EXPECT_NEAR(AngleAboutX(qi.Bisect(AboutX(0.2), AboutX(1.0))), 0.6, 1e-15);
    EXPECT_NEAR(qi.Bisect(AboutX(0.2), AboutX(1.0)).norm(), 1.0, 1e-15);

    // DoubleArc(p, q) = 2(p q) q - p: with p the identity it is 2 q^2 - 1.
    const Quaterniond q = AboutX(0.3);
    const Quaterniond d = qi.DoubleArc(Quaterniond::Identity(), q);
    const Quaterniond q2 = q * q;
    EXPECT_TRUE(QuatNear(d, Quaterniond(2 * q2.w() - 1, 2 * q2.x(), 0, 0), 1e-15));
    EXPECT_TRUE(QuatNear(qi.DoubleArc(q, Quaterniond::Identity()), q, 1e-15));

    const Quaterniond k0 = AboutX(0), k1 = AboutX(0.4), k2 = AboutX(0.8), k3 = AboutX(1.2);
    for (float t : kTimes)
        EXPECT_NEAR(AngleAboutX(qi.Bezier(k0, k1, k2, k3, t)), 1.2 * t, 1e-12) << t;
    const auto qs = UnitQuaternions(4, 21);
    EXPECT_TRUE(QuatNear(qi.Bezier(qs[0], qs[1], qs[2], qs[3], 0.0f), qs[0], 1e-15));
    EXPECT_NEAR(std::abs(qi.Bezier(qs[0], qs[1], qs[2], qs[3], 1.0f).dot(qs[3])), 1.0, 1e-12);
}

TEST_F(QuatInterpolationTest, ControlIsTheIdentityAndAlignedOnTheHeap)
{
    EXPECT_EQ(qi.SquadControler().coeffs(), Quaterniond::Identity().coeffs());
    EXPECT_EQ(qi.BezierControler().coeffs(), Quaterniond::Identity().coeffs());
    const auto heap = std::make_unique<QuatInterpolation>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&heap->control) % alignof(Quaterniond), 0u);
}
