/*
 * Checks the remapper that turns a normalized output position into a normalized source position,
 * going through an output projection, a rotation R = Rz(roll)·Ry(pitch)·Rx(yaw) and a source
 * projection, after mapping the output onto a crop rectangle. Equirectangular pairs isolate the
 * rotation, so yaw, pitch and roll can be read off as shifts of longitude and latitude. The tests
 * also pin down the ownership of the two projection pointers, the latitude-first Cartesian
 * conversion and its sign rules at zero, negative zero, NaN, the seam and the poles, and the Euler
 * getters, which use the reverse axis order. A NaN result from remap counts as a pixel that has no
 * position.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/SphereConstants.h>

#include "GeometryTestSupport.h"

using namespace geometry;
using geometry_test::kNearEquatorTolerance;
using geometry_test::MatrixNear;
using geometry_test::OpenGrid;

// The remapper deletes the raw projection pointers it holds, so copying must stay impossible at
// compile time.
static_assert(!std::is_copy_constructible<EquiRemaper>::value,
              "a copy would delete the projections twice");
static_assert(!std::is_copy_assignable<EquiRemaper>::value,
              "a copy would delete the projections twice");

namespace {

// Counts its own destruction, so that the remapper's ownership shows.
class CountingProjection : public ProjectionEqui {
public:
    // The counter is held by reference, so it must outlive the projection; each test keeps its
    // counters in its own scope.
    explicit CountingProjection(int& deaths) : deaths_(deaths) {}
    ~CountingProjection() override { ++deaths_; }

private:
    int& deaths_;
};

Eigen::Matrix3d AxisMatrix(double angle, const Eigen::Vector3d& axis)
{
    return Eigen::AngleAxisd(angle, axis).toRotationMatrix();
}

// The rotation as the product of the three matrices: R = Rz(roll)*Ry(pitch)*Rx(yaw).
Eigen::Matrix3d ExpectedRotation(double yaw, double pitch, double roll)
{
    // Applied to a vector, the yaw turn comes first, then pitch, then roll.
    return AxisMatrix(roll, Eigen::Vector3d::UnitZ()) * AxisMatrix(pitch, Eigen::Vector3d::UnitY())
           * AxisMatrix(yaw, Eigen::Vector3d::UnitX());
}

// An equirectangular-to-equirectangular remapper turned by yaw, pitch, roll.
std::unique_ptr<EquiRemaper> EquiPair(double yaw, double pitch, double roll)
{
    // With equirectangular projections on both sides, remap shows only the effect of the rotation.
    auto remaper = std::make_unique<EquiRemaper>(new ProjectionEqui, new ProjectionEqui);
    remaper->setYPR(yaw, pitch, roll);
    return remaper;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(EquiRemaperTest, DeletesEachDistinctProjectionOnce)
{
    struct Case {
        const char* name;
        std::function<EquiRemaper*(Projection* a, Projection* b)> build;
        bool ownsA, ownsB;
    };
    // A projection passed for both sides is deleted once, a null side deletes nothing, and the
    // one-argument constructor uses its projection for both sides.
    const Case cases[] = {
        {"one projection for both sides", [](Projection* a, Projection*) { return new EquiRemaper(a); }, true, false},
        {"two distinct projections", [](Projection* a, Projection* b) { return new EquiRemaper(a, b); }, true, true},
        {"the same projection twice", [](Projection* a, Projection*) { return new EquiRemaper(a, a); }, true, false},
        {"no source projection", [](Projection* a, Projection*) { return new EquiRemaper(a, nullptr); }, true, false},
        {"no output projection", [](Projection*, Projection* b) { return new EquiRemaper(nullptr, b); }, false, true},
        {"default: nothing to delete", [](Projection*, Projection*) { return new EquiRemaper(); }, false, false},
    };
    for (const auto& c : cases) {
        int deathsA = 0, deathsB = 0;
        auto* a = new CountingProjection(deathsA);
        auto* b = new CountingProjection(deathsB);
        // The remaper is deleted at once; the counters then show which projections it destroyed,
        // and a double delete would show as a count of 2.
        delete c.build(a, b);
        EXPECT_EQ(deathsA, c.ownsA ? 1 : 0) << c.name;
        EXPECT_EQ(deathsB, c.ownsB ? 1 : 0) << c.name;
        // Projections the remaper does not own are freed here, so each case frees each projection
        // exactly once.
        if (!c.ownsA)
            delete a;
        if (!c.ownsB)
            delete b;
    }
}

TEST(EquiRemaperTest, ConstructorsStartWithTheFullCropAndNoRotation)
{
    const EquiRemaper empty;
    EXPECT_EQ(empty.first, nullptr);
    EXPECT_EQ(empty.second, nullptr);
    EXPECT_EQ(empty.cropx, 0.0);
    EXPECT_EQ(empty.cropy, 0.0);
    EXPECT_EQ(empty.cropWidth, 1.0);
    EXPECT_EQ(empty.cropHeight, 1.0);
    // A new remaper has the full crop (0, 0, 1, 1) and the identity rotation.
    EXPECT_EQ(empty.rotation, Eigen::Matrix3d::Identity());

    auto* p = new ProjectionEqui;
    const EquiRemaper shared(p);
    // The single-argument constructor stores the same pointer as both first and second.
    EXPECT_EQ(shared.first, p);
    EXPECT_EQ(shared.second, p);
}

TEST(EquiRemaperTest, IdentityRemapReturnsEveryInteriorPosition)
{
    // The angles are passed as named variables, since setYPR is called with lvalues throughout.
    double zero = 0.0;
    EquiRemaper twoSided(new ProjectionEqui, new ProjectionEqui);
    EquiRemaper oneSided(new ProjectionEqui);
    twoSided.setYPR(zero, zero, zero);
    oneSided.setYPR(zero, zero, zero);
    for (const EquiRemaper* remaper : {&twoSided, &oneSided}) {
        // The grid keeps to interior points, which leaves out the ambiguous seam columns and the
        // pole rows.
        for (double x0 : OpenGrid(0.0, 1.0, 32)) {
            for (double y0 : OpenGrid(0.0, 1.0, 32)) {
                double x = x0, y = y0;
                remaper->remap(x, y);
                EXPECT_NEAR(x, x0, 1e-12) << x0 << ", " << y0;
                EXPECT_NEAR(y, y0, 1e-12) << x0 << ", " << y0;
            }
        }
    }
}

TEST(EquiRemaperTest, AnglesTurnTheViewAboutTheirAxes)
{
    // Where the output position (x, y) is taken from in an equirectangular
    // source: yaw turns about the down axis (longitude), pitch about the
    // right axis (latitude), roll about the view axis.
    struct Case {
        double yaw, pitch, roll;
        double x, y;
        double sourceX, sourceY;
        const char* why;
    };
    // With a = 0.3 rad, yaw moves the centre to 0.5 - 0.3/2π ≈ 0.4523 and pitch moves it to 0.5 +
    // 0.3/π ≈ 0.5955.
    const double a = 0.3;
    const Case cases[] = {
        {a, 0, 0, 0.5, 0.5, 0.5 - a / kTwoPi, 0.5, "yaw moves the centre left in the source"},
        {0, a, 0, 0.5, 0.5, 0.5, 0.5 + a / kPi, "pitch moves the centre down in the source"},
        {0, 0, a, 0.5, 0.5, 0.5, 0.5, "roll keeps the centre"},
        {0, 0, a, 0.75, 0.5, 0.75, 0.5 - a / kPi, "roll lifts the right-hand direction"},
        {0, kPi, 0, 0.5, 0.5, 1.0, 0.5, "straight behind comes out at theta = +pi"},
    };
    for (const auto& c : cases) {
        const auto remaper = EquiPair(c.yaw, c.pitch, c.roll);
        double x = c.x, y = c.y;
        remaper->remap(x, y);
        EXPECT_NEAR(x, c.sourceX, 1e-12) << c.why;
        EXPECT_NEAR(y, c.sourceY, 1e-12) << c.why;
    }
}

TEST(EquiRemaperTest, StraightBehindGivesExactlyTheRightEdge)
{
    // The rotated direction is (sin pi, 0, -1): its right component is an
    // exact zero, which the sign rule counts as positive.
    const auto remaper = EquiPair(0, kPi, 0);
    double x = 0.5, y = 0.5;
    remaper->remap(x, y);
    // The result is compared exactly, because the sign rule has to yield 1.0 itself and not a
    // value just below it.
    EXPECT_EQ(x, 1.0);
}

TEST(EquiRemaperTest, YawShiftsTheLongitudeAcrossTheSeam)
{
    for (double yaw : {1.0, -2.5, 3.0}) {
        const auto remaper = EquiPair(yaw, 0, 0);
        for (double y0 : {0.05, 0.3, 0.5, 0.8, 0.97}) {
            for (double x0 : OpenGrid(0.0, 1.0, 40)) {
                // Worked example: yaw 3.0 at x0 = 0.1 gives 0.1 - 0.4775 = -0.3775, and removing
                // the floor of -1 leaves 0.6225.
                double expected = x0 - yaw / kTwoPi;
                expected -= std::floor(expected);  // wrap into 0..1
                double x = x0, y = y0;
                remaper->remap(x, y);
                EXPECT_NEAR(x, expected, 1e-12) << "yaw " << yaw << " at " << x0 << ", " << y0;
                // Latitude gets only the looser near-equator tolerance, while longitude is held to
                // 1e-12.
                EXPECT_NEAR(y, y0, kNearEquatorTolerance) << "yaw " << yaw << " at " << x0 << ", " << y0;
            }
        }
    }
}

TEST(EquiRemaperTest, CropMapsTheOutputOntoItsRectangle)
{
    // The aspect crop of a 1920x1080 view: full width, 0.5625 of the height.
    auto remaper = EquiPair(0, 0, 0);
    // 1080/1920 = 0.5625 of the height, centred, leaves (1 - 0.5625)/2 = 0.21875 above it; for
    // example y = 0.75 maps to 0.21875 + 0.421875 = 0.640625.
    remaper->SetCrop(0.0, 0.21875, 1.0, 0.5625);
    const double cases[][4] = {{0, 0, 0, 0.21875}, {1, 1, 1, 0.78125}, {0.5, 0.5, 0.5, 0.5},
                               {0.25, 0.75, 0.25, 0.21875 + 0.75 * 0.5625}};
    for (const auto& c : cases) {
        double cx = c[0], cy = c[1];
        remaper->ToCrop(cx, cy);
        // ToCrop is an exact linear map, while remap goes through both projections and the
        // rotation, so it is only required to match closely.
        EXPECT_EQ(cx, c[2]);
        EXPECT_EQ(cy, c[3]);
        double x = c[0], y = c[1];
        remaper->remap(x, y);
        EXPECT_NEAR(x, c[2], 1e-12);
        EXPECT_NEAR(y, c[3], 1e-12);
    }
}

TEST(EquiRemaperTest, ReframePairSpansTheHalfViewAngleAcrossTheWidth)
{
    // General perspective output over an equirectangular source: the edges
    // of the horizon row come from the longitudes -a..a, a = float(p*pi).
    for (double p : {0.1, 0.3, 0.5, 0.7}) {
        // For each p, the horizon row of the azimuthal output spans the longitudes -a..a; at p =
        // 0.5, a = π/2, so x = 1 takes source x = 0.75.
        EquiRemaper remaper(new ProjectionAzimutal(p), new ProjectionEqui);
        double zero = 0.0;
        remaper.setYPR(zero, zero, zero);
        // The float rounding is part of the expected angle, because the 1e-12 tolerance is much
        // tighter than single precision.
        const double a = static_cast<float>(p * kPi);
        const double cases[][3] = {{0.5, 0.5, 0.5}, {1.0, 0.5 + a / kTwoPi, 0.5}, {0.0, 0.5 - a / kTwoPi, 0.5}};
        for (const auto& c : cases) {
            double x = c[0], y = 0.5;
            remaper.remap(x, y);
            EXPECT_NEAR(x, c[1], 1e-12) << "p " << p << " x " << c[0];
            EXPECT_NEAR(y, c[2], kNearEquatorTolerance) << "p " << p << " x " << c[0];
        }
    }
}

TEST(EquiRemaperTest, SetYPRIsRzRyRxAndMatchesItsQuaternion)
{
    // The angle conversions are called on one const remaper, while each triple sets a separate one
    // through setYPR.
    const EquiRemaper remaper;
    for (double yaw : {-2.0, -0.4, 0.0, 0.7, 3.0}) {
        for (double pitch : {-1.5, -0.2, 0.0, 0.9}) {
            for (double roll : {-3.1, 0.0, 0.5, 2.2}) {
                double y = yaw, p = pitch, r = roll;
                EquiRemaper stored;
                stored.setYPR(y, p, r);
                EXPECT_EQ(y, yaw);  // the arguments are not changed
                EXPECT_EQ(p, pitch);
                EXPECT_EQ(r, roll);
                const Eigen::Matrix3d fromAngles = remaper.getRotationFromEulerAngles(yaw, pitch, roll);
                const Eigen::Matrix3d fromQuat =
                    remaper.getRotQuatFromEulerAngles(yaw, pitch, roll).toRotationMatrix();
                // The stored matrix, the matrix path and the quaternion path must agree bit for
                // bit, not just approximately.
                EXPECT_EQ(stored.getYPR(), fromAngles);
                EXPECT_EQ(fromQuat, fromAngles);
                // The product built here with Eigen's AngleAxis serves as an independent check of
                // the axis order.
                EXPECT_TRUE(MatrixNear(fromAngles, ExpectedRotation(yaw, pitch, roll), 1e-15));
            }
        }
    }
}

TEST(EquiRemaperTest, EulerGettersUseTheReverseAxisOrder)
{
    EquiRemaper remaper;
    double yaw = 0.1, zero = 0.0;
    remaper.setYPR(yaw, zero, zero);
    // A pure yaw of 0.1 comes back from the getter as (0.1, 0, 0).
    EXPECT_TRUE(remaper.getEulerAngles().isApprox(Eigen::Vector3d(0.1, 0, 0), 1e-15));

    // Eigen keeps the first angle in 0..pi: the same rotation by another triple.
    yaw = -0.1;
    remaper.setYPR(yaw, zero, zero);
    const Eigen::Vector3d e = remaper.getEulerAngles();
    // A yaw of -0.1 comes back as (π - 0.1, π, -π), because the first angle is kept within 0..π.
    EXPECT_NEAR(e(0), kPi - 0.1, 1e-15);
    EXPECT_NEAR(e(1), kPi, 1e-15);
    EXPECT_NEAR(e(2), -kPi, 1e-15);

    // In general the triple rebuilds the matrix as Rx(a0)*Ry(a1)*Rz(a2).
    for (const auto& q : geometry_test::UnitQuaternions(50)) {
        const Eigen::Matrix3d m = q.toRotationMatrix();
        const Eigen::Vector3d a = remaper.getEulerAnglesFromRotation(m);
        // The triple is rebuilt as Rx·Ry·Rz, the reverse of the order setYPR uses.
        const Eigen::Matrix3d rebuilt = AxisMatrix(a(0), Eigen::Vector3d::UnitX())
                                        * AxisMatrix(a(1), Eigen::Vector3d::UnitY())
                                        * AxisMatrix(a(2), Eigen::Vector3d::UnitZ());
        EXPECT_TRUE(MatrixNear(rebuilt, m, 1e-12));
        EXPECT_GE(a(0), 0.0);
        EXPECT_LE(a(0), kPi);
        // The quaternion getter gives exactly the same triple as the matrix getter.
        EXPECT_EQ(remaper.getEulerAnglesFromRotQuat(q), a);
    }
}

TEST(EquiRemaperTest, QuaternionAndItsNegativeAreOneRotation)
{
    const EquiRemaper remaper;
    for (const auto& q : geometry_test::UnitQuaternions(50, 11)) {
        // q and -q give the same rotation matrix, so they must give the same Euler triple.
        const Eigen::Quaterniond minus(-q.w(), -q.x(), -q.y(), -q.z());
        EXPECT_EQ(minus.toRotationMatrix(), q.toRotationMatrix());
        EXPECT_EQ(remaper.getEulerAnglesFromRotQuat(minus), remaper.getEulerAnglesFromRotQuat(q));
    }
}

TEST(EquiRemaperTest, CartesianTakesTheLatitudeFirst)
{
    const EquiRemaper remaper;
    struct Case {
        double phi, theta;
        Eigen::Vector3d v;
    };
    // The vector is (-sin φ, sin θ cos φ, cos θ cos φ) in the order down, right, forward, with φ
    // the latitude and θ the longitude.
    const Case cases[] = {
        {0, 0, {0, 0, 1}},               // view centre
        {0, kHalfPi, {0, 1, 0}},         // right
        {kHalfPi, 0, {-1, 0, 0}},        // north pole: X points down
        {-kHalfPi, 0, {1, 0, 0}},        // south pole
        {0, kPi, {0, 0, -1}},            // behind
        {0.3, -0.4, {-std::sin(0.3), std::sin(-0.4) * std::cos(0.3), std::cos(-0.4) * std::cos(0.3)}},
    };
    for (const auto& c : cases) {
        Eigen::Vector3d v;
        remaper.ThetaPhiToCartesian(c.phi, c.theta, v);
        EXPECT_TRUE((v - c.v).cwiseAbs().maxCoeff() < 1e-15) << v.transpose();
    }
}

TEST(EquiRemaperTest, CartesianRoundTripHoldsUpToThePolesAndTheSeam)
{
    const EquiRemaper remaper;
    for (double phi : {-kHalfPi, -1.2, -0.3, 0.0, 0.8, kHalfPi}) {
        // The grid starts just above -π, because a longitude of exactly -π comes back as +π under
        // the sign rule.
        for (double theta : {-kPi + 1e-9, -2.0, -0.5, 0.0, 1.0, 3.0, kPi}) {
            Eigen::Vector3d v;
            remaper.ThetaPhiToCartesian(phi, theta, v);
            double phi2, theta2;
            remaper.CartesianToThetaPhi(v, phi2, theta2);
            EXPECT_NEAR(phi2, phi, 1e-7) << phi << ", " << theta;
            // At the poles the longitude survives only through cos(pi/2) != 0.
            EXPECT_NEAR(theta2, theta, std::abs(phi) == kHalfPi ? 1e-6 : 1e-7) << phi << ", " << theta;
        }
    }
}

TEST(EquiRemaperTest, SignRuleCountsZeroNegativeZeroAndNaNAsPositive)
{
    const EquiRemaper remaper;
    struct Case {
        Eigen::Vector3d v;
        double phi, theta;
        bool phiNegativeZero;
        const char* why;
    };
    // Only a strictly negative right component gives a longitude of -π; +0 and -0 both give +π.
    const Case cases[] = {
        {{0.0, 0.0, -1.0}, 0.0, kPi, true, "behind, +0 to the right: +pi"},
        {{0.0, -0.0, -1.0}, 0.0, kPi, true, "behind, -0 to the right: still +pi"},
        {{0.0, -1e-300, -1.0}, 0.0, -kPi, true, "behind, a hair to the left: -pi"},
        {{-0.0, 0.6, 0.8}, 0.0, std::acos(0.8), true, "-0 downwards counts as positive"},
        {{kNaN, 0.0, 0.5}, -kPi / 3, 0.0, false, "NaN downwards counts as positive"},
        {{-0.5, 0.0, std::sqrt(0.75)}, kPi / 6, 0.0, false, "upwards gives a positive latitude"},
    };
    for (const auto& c : cases) {
        double phi, theta;
        remaper.CartesianToThetaPhi(c.v, phi, theta);
        EXPECT_NEAR(phi, c.phi, 1e-15) << c.why;
        EXPECT_NEAR(theta, c.theta, 1e-15) << c.why;
        if (c.phiNegativeZero) {
            // signbit is needed to check negative zero, because -0 compares equal to +0 in
            // EXPECT_NEAR.
            EXPECT_TRUE(phi == 0.0 && std::signbit(phi)) << c.why;
        }
    }
}

// A pole has every longitude; it takes longitude 0 rather than none, so a
// pixel turned exactly onto a pole still gets a position. A NaN direction
// (from a projection with no position there) stays NaN.
TEST(EquiRemaperTest, PolesTakeLongitudeZero)
{
    const EquiRemaper remaper;
    double phi, theta;
    // (1, 0, 0) points straight down, so it is the south pole, with latitude -π/2.
    remaper.CartesianToThetaPhi(Eigen::Vector3d(1, 0, 0), phi, theta);
    EXPECT_EQ(phi, -kHalfPi);
    EXPECT_EQ(theta, 0.0);
    // With a forward component of -0, a plain atan2 would give π; the pole rule still yields
    // longitude 0.
    remaper.CartesianToThetaPhi(Eigen::Vector3d(-1, 0, -0.0), phi, theta);
    EXPECT_EQ(phi, kHalfPi);
    EXPECT_EQ(theta, 0.0);
    remaper.CartesianToThetaPhi(Eigen::Vector3d(kNaN, kNaN, kNaN), phi, theta);
    EXPECT_TRUE(std::isnan(theta));
}

TEST(EquiRemaperTest, CoordinateHelpers)
{
    const EquiRemaper remaper;
    double x = 960, y = 270;
    // The divisor is the full size: 960/1920 = 0.5 and 270/1080 = 0.25, whereas dividing by width
    // - 1 would miss 0.5.
    remaper.PixelCoordToNormalization(x, y, 1920, 1080);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(y, 0.25);
    remaper.NormalizationToPixelCoord(x, y, 1920, 1080);
    EXPECT_EQ(x, 960);
    EXPECT_EQ(y, 270);

    Eigen::Vector3d v(0, 0, 1);
    // Ry(π/2) turns the forward axis onto the down axis (1, 0, 0).
    remaper.TransformEqui(AxisMatrix(kHalfPi, Eigen::Vector3d::UnitY()), v);
    EXPECT_TRUE(v.isApprox(Eigen::Vector3d(1, 0, 0), 1e-15)) << v.transpose();
}

// Turned by a pitch of 45 degrees, an equirectangular frame of these sizes
// has a pixel centre (longitude 0, latitude -45 or 45) that lands exactly
// on a pole; every pixel centre must still map to a position.
TEST(EquiRemaperTest, EveryPixelCentreMapsAtAPitchOfFortyFiveDegrees)
{
    struct Size {
        int w, h;
    };
    // Row 512 of 2049 and row 250 of 1001 both give y = 0.25, latitude 45 degrees, and the middle
    // column gives longitude 0.
    for (const Size s : {Size{4097, 2049}, Size{1001, 1001}}) {
        for (const double pitch : {kPi / 4, -kPi / 4}) {
            const auto remaper = EquiPair(0.0, pitch, 0.0);
            long undefined = 0;
            for (int j = 0; j < s.h; ++j) {
                for (int i = 0; i < s.w; ++i) {
                    double x = i / (s.w - 1.0), y = j / (s.h - 1.0);
                    remaper->remap(x, y);
                    if (std::isnan(x) || std::isnan(y)) ++undefined;
                }
            }
            EXPECT_EQ(undefined, 0) << s.w << "x" << s.h << ", pitch " << pitch;
        }
    }
}

// The clamp keeps directions straight ahead and straight behind exact.
TEST(EquiRemaperTest, ViewAxisDirectionsBeyondUnitLengthStayDefined)
{
    const EquiRemaper remaper;
    double phi, theta;
    // The forward component of 1.0000000000000002 lies one step beyond unit length, yet the
    // longitude must still come out as exactly 0 and π.
    remaper.CartesianToThetaPhi(Eigen::Vector3d(1e-17, 0.0, 1.0000000000000002), phi, theta);
    EXPECT_EQ(theta, 0.0);
    remaper.CartesianToThetaPhi(Eigen::Vector3d(1e-17, 0.0, -1.0000000000000002), phi, theta);
    EXPECT_EQ(theta, kPi);
}
