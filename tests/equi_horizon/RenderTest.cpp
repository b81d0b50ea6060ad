// Renders of equi_horizon through the real bundle, checked against
// independent expectations: the identity, a half turn, and rotations built
// from angle-axis rotations, R = Rz(roll)·Ry(pitch)·Rx(yaw) about the
// (down, right, forward) axes. Each output pixel at direction d shows the
// input at direction R·d.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <Eigen/Geometry>

#include "EffectTestSupport.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

using effect_test::CountPixels;
using effect_test::SamePixel;

const char* const kBundle = EQUI_HORIZON_BUNDLE;
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

Eigen::Matrix3d Rotation(double yawDeg, double pitchDeg, double rollDeg)
{
    return (Eigen::AngleAxisd(rollDeg * kDeg, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(pitchDeg * kDeg, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(yawDeg * kDeg, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// (down, right, forward) of a longitude and latitude in radians.
Eigen::Vector3d Direction(double lon, double lat)
{
    return {-std::sin(lat), std::sin(lon) * std::cos(lat), std::cos(lon) * std::cos(lat)};
}

class HorizonRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    void TearDown() override { EXPECT_EQ(host.globalSetdown(), PF_Err_NONE); }

    void SetAngles(double yaw, double pitch, double roll)
    {
        host.setParam("Yaw", yaw);
        host.setParam("Pitch", pitch);
        host.setParam("Roll", roll);
    }
    testhost::World Render(testhost::World& input)
    {
        testhost::World output(input.width(), input.height());
        output.fill(PF_Pixel{9, 9, 9, 9});
        EXPECT_EQ(host.render(input, output), PF_Err_NONE);
        return output;
    }

    testhost::Host host{kBundle};
};

// Without a turn every pixel is sampled at its own centre: the output is the
// input, bit for bit, whatever the size.
TEST_F(HorizonRender, NoRotationReproducesTheInput)
{
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{1024, 512}, Size{301, 151}, Size{200, 200}}) {
        testhost::World input = testhost::makeTestPattern(s.w, s.h);
        EXPECT_TRUE(effect_test::SameImage(Render(input), input)) << s.w << "x" << s.h;
    }
}

// Yaw 180 is half a turn about the vertical: the left half of the output
// shows the right half of the input and the other way round. With an odd
// width the half turn is a whole number of pixels, (W - 1) / 2; the pole rows
// (every longitude at once) and the seam column are left out.
TEST_F(HorizonRender, YawOf180SwapsTheHalves)
{
    testhost::World input = testhost::makeTestPattern(1025, 513);
    SetAngles(180, 0, 0);
    const testhost::World out = Render(input);
    const int half = 512;
    int mismatches = 0;
    for (int y = 1; y < 512; ++y) {
        for (int x = 0; x < 1025; ++x) {
            if (x == half) continue;
            const int source = x < half ? x + half : x - half;
            mismatches += !SamePixel(out.at(x, y), input.at(source, y));
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The octant centres of the test pattern (longitude ±45 or ±135, latitude
// ±45, clear of grid lines and labels) appear where the independent rotation
// puts them: at the output direction d with R·d = the octant centre.
TEST_F(HorizonRender, KnownDirectionsOfThePatternTurnAsTheRotationSays)
{
    testhost::World pattern = testhost::makeTestPattern(1440, 720);
    struct Angles {
        double yaw, pitch, roll;
    };
    for (const Angles a : {Angles{0, 30, 0}, Angles{0, -60, 0}, Angles{0, 0, 25}, Angles{70, 35, -20}}) {
        SCOPED_TRACE(::testing::Message() << a.yaw << ", " << a.pitch << ", " << a.roll);
        SetAngles(a.yaw, a.pitch, a.roll);
        const testhost::World out = Render(pattern);
        const Eigen::Matrix3d R = Rotation(a.yaw, a.pitch, a.roll);
        for (const double lon : {-135.0, -45.0, 45.0, 135.0}) {
            for (const double lat : {-45.0, 45.0}) {
                const Eigen::Vector3d d = R.transpose() * Direction(lon * kDeg, lat * kDeg);
                const double outLon = std::atan2(d[1], d[2]), outLat = std::asin(-d[0]);
                const int x = static_cast<int>(std::lround((outLon / kPi + 1) / 2 * (out.width() - 1)));
                const int y = static_cast<int>(std::lround((0.5 - outLat / kPi) * (out.height() - 1)));
                EXPECT_TRUE(SamePixel(out.at(x, y), testhost::patternOctantColour(lon, lat)))
                    << "octant " << lon << ", " << lat << " expected at pixel " << x << ", " << y;
            }
        }
    }
}

// Every pixel of a turned frame shows the source position the rotation
// predicts, within the precision of the 8-bit position code.
TEST_F(HorizonRender, EveryPixelShowsTheRotatedDirection)
{
    testhost::World input = testhost::makePositionCodedWorld();
    struct Angles {
        double yaw, pitch, roll;
    };
    for (const Angles a : {Angles{0, 45, 0}, Angles{-30, 20, 10}, Angles{120, -15, 40}}) {
        SCOPED_TRACE(::testing::Message() << a.yaw << ", " << a.pitch << ", " << a.roll);
        SetAngles(a.yaw, a.pitch, a.roll);
        const testhost::World out = Render(input);
        const Eigen::Matrix3d R = Rotation(a.yaw, a.pitch, a.roll);
        double worst = 0;
        std::string worstAt;
        for (int j = 0; j < out.height(); ++j) {
            for (int i = 0; i < out.width(); ++i) {
                const double lon = (2.0 * i / (out.width() - 1) - 1) * kPi;
                const double lat = (0.5 - double(j) / (out.height() - 1)) * kPi;
                const Eigen::Vector3d s = R * Direction(lon, lat);
                const double sLon = std::atan2(s[1], s[2]), sLat = std::asin(std::max(-1.0, std::min(1.0, -s[0])));
                // The code wraps at the seam and the column means nothing at the poles.
                if (std::fabs(std::fabs(sLon) - kPi) < 3 * kDeg || std::fabs(sLat) > 80 * kDeg) continue;
                const double sx = (input.width() - 1) * (sLon / kPi + 1) / 2;
                const double sy = (input.height() - 1) * (0.5 - sLat / kPi);
                const PF_Pixel& px = out.at(i, j);
                const double err = std::max(std::fabs(px.red - sx), std::fabs(px.green - 2 * sy));
                if (err > worst) {
                    worst = err;
                    worstAt = std::to_string(i) + ", " + std::to_string(j);
                }
            }
        }
        EXPECT_LE(worst, 1.0) << "worst pixel " << worstAt;
    }
}

// A pitch of 45 degrees turns one pixel centre of a 1001 x 1001 frame
// exactly onto a pole; it is rendered like every other pixel.
TEST_F(HorizonRender, APixelTurnedOntoAPoleIsRendered)
{
    testhost::World pattern = testhost::makeTestPattern(1001, 1001);
    for (const double pitch : {45.0, -45.0}) {
        SetAngles(0, pitch, 0);
        EXPECT_EQ(CountPixels(Render(pattern), PF_Pixel{9, 9, 9, 9}), 0) << pitch;
    }
}

// "Smooth transition" has nothing to smooth without keyframes.
TEST_F(HorizonRender, SmoothTransitionAloneChangesNothing)
{
    testhost::World pattern = testhost::makeTestPattern(512, 256);
    SetAngles(33, -12, 7);
    const testhost::World plain = Render(pattern);
    host.setParam("Smooth transition", 100);
    EXPECT_TRUE(effect_test::SameImage(Render(pattern), plain));
}

}  // namespace
