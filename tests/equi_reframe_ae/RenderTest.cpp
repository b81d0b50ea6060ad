// Renders of equi_reframe_ae through the real bundle, checked against an
// independent model of the view: a stereographic camera (FOV 50) turned by
// R = Rz(roll)·Ry(pitch)·Rx(yaw), built from angle-axis rotations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Eigen/Geometry>

#include "EffectTestSupport.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

using effect_test::SameImage;

const char* const kBundle = EQUI_REFRAME_AE_BUNDLE;
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

struct Direction {
    double longitude;  // radians, 0 at the centre, growing to the right
    double latitude;   // radians, up
};

// The direction seen at an output pixel: stereographic view (the general
// perspective of FOV 50), the longer output side spanning 180 degrees,
// turned by yaw (about the down axis), pitch (about the right axis) and roll
// (about the view axis), composed as Rz(roll)·Ry(pitch)·Rx(yaw).
Direction ExpectedDirection(int i, int j, int width, int height, double yawDeg, double pitchDeg, double rollDeg)
{
    const double w = width, h = height;
    const double cw = std::min(1.0, w / h), ch = std::min(1.0, h / w);
    const double x = (1 - cw) / 2 + cw * (i / (w - 1));
    const double y = (1 - ch) / 2 + ch * (j / (h - 1));
    const double X = (2 * x - 1) * 2, Y = (2 * y - 1) * 2;
    const double r2 = X * X + Y * Y;
    // Inverse stereographic projection from the antipode onto the unit sphere.
    const Eigen::Vector3d p(4 * Y / (4 + r2), 4 * X / (4 + r2), (4 - r2) / (4 + r2));  // (down, right, forward)
    const Eigen::Matrix3d R = (Eigen::AngleAxisd(rollDeg * kDeg, Eigen::Vector3d::UnitZ()) *
                               Eigen::AngleAxisd(pitchDeg * kDeg, Eigen::Vector3d::UnitY()) *
                               Eigen::AngleAxisd(yawDeg * kDeg, Eigen::Vector3d::UnitX()))
                                  .toRotationMatrix();
    const Eigen::Vector3d q = R * p;
    return {std::atan2(q[1], q[2]), std::asin(-q[0])};
}

class ReframeAeRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    void TearDown() override { EXPECT_EQ(host.globalSetdown(), PF_Err_NONE); }

    testhost::World Render(testhost::World& input, int width, int height)
    {
        testhost::World output(width, height);
        EXPECT_EQ(host.render(input, output), PF_Err_NONE);
        return output;
    }

    void SetView(double fov, double yaw, double pitch, double roll)
    {
        host.setParam("FOV", fov);
        host.setParam("Yaw", yaw);
        host.setParam("Pitch", pitch);
        host.setParam("Roll", roll);
    }

    testhost::Host host{kBundle};
};

struct ViewCase {
    double yaw, pitch, roll;
    int width, height;
};

class ReframeAeGeometry : public ReframeAeRender, public ::testing::WithParamInterface<ViewCase> {};

// Every pixel of the rendered view shows the source position the model
// predicts, within the precision of the 8-bit position code.
TEST_P(ReframeAeGeometry, EveryPixelShowsTheModelledDirection)
{
    const ViewCase c = GetParam();
    testhost::World input = testhost::makePositionCodedWorld();
    SetView(50, c.yaw, c.pitch, c.roll);
    const testhost::World out = Render(input, c.width, c.height);

    double worst = 0;
    int checked = 0;
    std::string worstAt;
    for (int j = 0; j < c.height; ++j) {
        for (int i = 0; i < c.width; ++i) {
            const Direction d = ExpectedDirection(i, j, c.width, c.height, c.yaw, c.pitch, c.roll);
            // Near the seam the code wraps from 255 to 0, and near the poles
            // the column is meaningless: leave those out.
            if (std::fabs(std::fabs(d.longitude) - kPi) < 3 * kDeg || std::fabs(d.latitude) > 80 * kDeg) continue;
            const double sx = (input.width() - 1) * (d.longitude / kPi + 1) / 2;
            const double sy = (input.height() - 1) * (kPi / 2 - d.latitude) / kPi;
            const PF_Pixel& px = out.at(i, j);
            const double err = std::max(std::fabs(px.red - sx), std::fabs(px.green - 2 * sy));
            ++checked;
            if (err > worst) {
                worst = err;
                worstAt = "pixel (" + std::to_string(i) + ", " + std::to_string(j) + "): red " +
                          std::to_string(px.red) + " green " + std::to_string(px.green) + ", expected " +
                          std::to_string(sx) + ", " + std::to_string(2 * sy);
            }
        }
    }
    EXPECT_GT(checked, c.width * c.height / 3);
    EXPECT_LE(worst, 1.0) << worstAt;
}

INSTANTIATE_TEST_SUITE_P(Views, ReframeAeGeometry,
                         ::testing::Values(ViewCase{0, 0, 0, 65, 65}, ViewCase{90, 0, 0, 65, 65},
                                           ViewCase{-45, 20, 0, 65, 65}, ViewCase{30, -10, 15, 80, 45},
                                           ViewCase{170, 5, -30, 45, 80}, ViewCase{-120, 60, 0, 64, 64},
                                           ViewCase{0, 0, 90, 101, 51}));

// The test pattern makes the turn visible: yaw +90 brings longitude -90 (the
// LEFT quadrant boundary) to the centre, yaw -90 brings longitude +90.
TEST_F(ReframeAeRender, YawTurnsThePanoramaUnderTheViewCentre)
{
    testhost::World pattern = testhost::makeTestPattern(1024, 512);
    struct Case {
        double yaw;
        double centreLongitude;
    };
    for (const Case& c : {Case{90, -90}, Case{-90, 90}, Case{0, 0}, Case{180, -180}}) {
        SCOPED_TRACE(c.yaw);
        SetView(50, c.yaw, 0, 0);
        const testhost::World out = Render(pattern, 201, 201);
        // 20 pixels up and left/right of the centre lie about 20 degrees away,
        // clear of grid lines and labels.
        const PF_Pixel upLeft = out.at(80, 80);
        const PF_Pixel upRight = out.at(120, 80);
        const PF_Pixel downRight = out.at(120, 120);
        const auto same = [](PF_Pixel a, PF_Pixel b) {
            return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
        };
        const double lonRight = c.centreLongitude + 10 > 180 ? c.centreLongitude + 10 - 360 : c.centreLongitude + 10;
        const double lonLeft = c.centreLongitude - 10 < -180 ? c.centreLongitude - 10 + 360 : c.centreLongitude - 10;
        EXPECT_TRUE(same(upLeft, testhost::patternOctantColour(lonLeft, 10)));
        EXPECT_TRUE(same(upRight, testhost::patternOctantColour(lonRight, 10)));
        EXPECT_TRUE(same(downRight, testhost::patternOctantColour(lonRight, -10)));
    }
}

// The conventions as the README states them, read off the position-coded
// frame: at FOV 50 the longer side of the view spans 180 degrees; at yaw 0 a
// positive pitch looks down, at yaw 180 up, and at yaw 90 it tilts the
// horizon (the view's left edge sees above it, the right edge below).
TEST_F(ReframeAeRender, ConventionsOfTheReadme)
{
    testhost::World input = testhost::makePositionCodedWorld();
    struct Probe {
        double yaw, pitch;
        int width, height, x, y;
        double longitude, latitude;  // degrees; NaN: not checked
    };
    const double any = std::nan("");
    const Probe probes[] = {
        {0, 0, 201, 101, 0, 50, -90, 0},       // left end of the longer side
        {0, 0, 201, 101, 200, 50, 90, 0},      // right end
        {0, 0, 101, 201, 50, 0, any, 90},      // top of a tall view: the longer side again
        {0, 20, 101, 101, 50, 50, 0, -20},     // yaw 0: a positive pitch looks down
        {180, 20, 101, 101, 50, 50, any, 20},  // yaw 180: it looks up
        {90, 20, 101, 101, 50, 50, -90, 0},    // yaw 90: the centre stays put...
        {90, 20, 101, 101, 0, 50, any, 20},    // ...the left edge sees above the horizon
        {90, 20, 101, 101, 100, 50, 0, -20},   // ...the right edge below it
        {30, 0, 101, 101, 50, 50, -30, 0},     // a positive yaw looks left
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << "yaw " << p.yaw << ", pitch " << p.pitch << ", pixel " << p.x << ", "
                                          << p.y << " of " << p.width << "x" << p.height);
        SetView(50, p.yaw, p.pitch, 0);
        const testhost::World out = Render(input, p.width, p.height);
        const PF_Pixel& px = out.at(p.x, p.y);
        // red = column of 256, green = twice the row of 128.
        const double longitude = px.red / 255.0 * 360 - 180, latitude = 90 - px.green / 2 / 127.0 * 180;
        if (!std::isnan(p.longitude)) EXPECT_NEAR(longitude, p.longitude, 1.5);
        EXPECT_NEAR(latitude, p.latitude, 1.5);
    }
}

// FOV is limited to 5..95 percent: values beyond give the same view as the
// limits, bit for bit, including values far outside the slider's range.
TEST_F(ReframeAeRender, FieldOfViewIsHeldWithinFiveAndNinetyFive)
{
    testhost::World pattern = testhost::makeTestPattern(512, 256);
    const auto view = [&](double fov) {
        SetView(fov, 20, 10, 0);
        return Render(pattern, 64, 48);
    };
    const testhost::World at5 = view(5), at95 = view(95);
    EXPECT_TRUE(SameImage(view(0), at5));
    EXPECT_TRUE(SameImage(view(-40), at5));
    EXPECT_TRUE(SameImage(view(100), at95));
    EXPECT_TRUE(SameImage(view(32767), at95));
    EXPECT_FALSE(SameImage(at5, at95));
}

// The rendered area is the output's extent hint; everything outside keeps
// its previous value.
TEST_F(ReframeAeRender, PixelsOutsideTheExtentKeepTheirValue)
{
    testhost::World input = testhost::makePositionCodedWorld();
    testhost::World out(40, 30);
    const PF_Pixel sentinel = {7, 7, 7, 7};
    out.fill(sentinel);
    out.def()->extent_hint = PF_LRect{10, 5, 30, 20};
    ASSERT_EQ(host.render(input, out), PF_Err_NONE);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
            const bool untouched = std::memcmp(&out.at(x, y), &sentinel, 4) == 0;
            EXPECT_NE(inside, untouched) << x << ", " << y;
        }
    }
    EXPECT_EQ(host.stats().lastProgressFinal, 15);
}

TEST_F(ReframeAeRender, ConcurrentIterationGivesTheSameImage)
{
    testhost::World pattern = testhost::makeTestPattern(1024, 512);
    SetView(60, 33, -12, 7);
    host.setThreads(1);
    const testhost::World single = Render(pattern, 160, 90);
    host.setThreads(8);
    const testhost::World parallel = Render(pattern, 160, 90);
    EXPECT_TRUE(SameImage(single, parallel));
}

TEST_F(ReframeAeRender, RowPaddingOfEitherWorldChangesNothing)
{
    testhost::World pattern = testhost::makeTestPattern(512, 256);
    testhost::World paddedInput = testhost::World::fromImage(pattern.toImage(), 36);
    SetView(50, 40, 0, 0);
    const testhost::World plain = Render(pattern, 50, 40);
    testhost::World paddedOut(50, 40, 20);
    ASSERT_EQ(host.render(paddedInput, paddedOut), PF_Err_NONE);
    EXPECT_TRUE(SameImage(plain, paddedOut));
}

// Degenerate frames and extreme values from a host: an answer, never a crash.
TEST_F(ReframeAeRender, DegenerateFramesAndExtremeAngles)
{
    const PF_Pixel sentinel = {9, 9, 9, 9};
    testhost::World pattern = testhost::makeTestPattern(64, 32);

    {  // Nothing to draw.
        testhost::World empty(0, 0);
        EXPECT_EQ(host.render(pattern, empty), PF_Err_NONE);
    }
    {  // Nothing to sample from: the output stays as it was.
        testhost::World noInput(0, 0), out(8, 8);
        out.fill(sentinel);
        EXPECT_EQ(host.render(noInput, out), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&out.at(3, 3), &sentinel, 4), 0);
    }
    {  // A one-pixel axis is sampled at its centre, as the middle pixel of
       // three is: a 1x1 view shows the view centre, a 64x1 view the middle
       // row of a 64x3 one.
        SetView(50, 30, 10, 0);
        testhost::World dot(1, 1), strip(64, 1);
        dot.fill(sentinel);
        strip.fill(sentinel);
        ASSERT_EQ(host.render(pattern, dot), PF_Err_NONE);
        ASSERT_EQ(host.render(pattern, strip), PF_Err_NONE);
        const testhost::World square = Render(pattern, 3, 3), band = Render(pattern, 64, 3);
        EXPECT_TRUE(effect_test::SamePixel(dot.at(0, 0), square.at(1, 1)));
        for (int x = 0; x < 64; ++x) EXPECT_TRUE(effect_test::SamePixel(strip.at(x, 0), band.at(x, 1))) << x;
        SetView(50, 0, 0, 0);
    }
    {  // A one-pixel input fills the view with its colour.
        testhost::World dot(1, 1), out(5, 3);
        dot.fill(PF_Pixel{255, 10, 20, 30});
        EXPECT_EQ(host.render(dot, out), PF_Err_NONE);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(out.at(x, y).blue, 30);
    }
    {  // Odd sizes with the largest angles a 16.16 parameter holds.
        SetView(50, 32767.5, -32768, 32767.99);
        testhost::World odd = testhost::makeTestPattern(7, 3), out(3, 5);
        out.fill(sentinel);
        EXPECT_EQ(host.render(odd, out), PF_Err_NONE);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(out.at(x, y).alpha, 255) << x << ", " << y;
    }
}

// Angles are read in single precision and turn by their remainder of 360:
// the largest and smallest values a 16.16 angle holds give the view of
// their wrapped equivalents. (The angles are fixed-point numbers, so no
// parameter can be NaN; the geometry's NaN road is the one-pixel output
// above, which keeps its value.)
TEST_F(ReframeAeRender, ExtremeAnglesGiveTheViewOfTheirRemainder)
{
    testhost::World pattern = testhost::makeTestPattern(512, 256);
    struct Case {
        double yaw, pitch, roll;  // as set
        double wrappedYaw, wrappedPitch, wrappedRoll;
    };
    // 32767.99 is stored as 2147483001 / 65536 and read through a float as
    // 2147483008 / 65536 = 32767.990234375, which is 7.990234375 + 91 turns.
    const Case cases[] = {
        {32767.5, -32768, 32767.99, 7.5, -8, 7.990234375},
        {-32768, 32767.5, -32767.5, -8, 7.5, -7.5},
        {3600 + 25, -720 - 30, 1080 + 10, 25, -30, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.yaw << ", " << c.pitch << ", " << c.roll);
        SetView(50, c.yaw, c.pitch, c.roll);
        const testhost::World extreme = Render(pattern, 96, 64);
        SetView(50, c.wrappedYaw, c.wrappedPitch, c.wrappedRoll);
        const testhost::World wrapped = Render(pattern, 96, 64);
        SetView(50, 0, 0, 0);
        const testhost::World unturned = Render(pattern, 96, 64);
        EXPECT_FALSE(SameImage(wrapped, unturned));
        // The rotations agree to rounding: a source position may land on the
        // other side of a 16.16 step, moving a channel by one level at most,
        // on a rare pixel (in practice the images are identical).
        int worst = 0, differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const PF_Pixel a = extreme.at(x, y), b = wrapped.at(x, y);
                differing += std::memcmp(&a, &b, 4) != 0;
                worst = std::max({worst, std::abs(a.alpha - b.alpha), std::abs(a.red - b.red),
                                  std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            }
        EXPECT_LE(worst, 1);
        EXPECT_LE(differing, 96 * 64 / 100);
    }
}

}  // namespace
