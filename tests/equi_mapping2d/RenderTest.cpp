// Renders of equi_mapping2d through the real bundle: a flat labelled card
// placed into an equirectangular frame of its own size, checked against an
// independent model. The card is a rectilinear view FOV degrees wide whose
// height keeps the card's aspect; the view looks along direction s (down,
// right, forward) = R·d for the output direction d, with
// R = Rz(roll)·Ry(pitch)·Rx(yaw) built from angle-axis rotations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <Eigen/Geometry>

#include "EffectTestSupport.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

using effect_test::SamePixel;

const char* const kBundle = EQUI_MAPPING2D_BUNDLE;
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
const PF_Pixel kSentinel = {9, 9, 9, 9};
const PF_Pixel kTransparent = {0, 0, 0, 0};

Eigen::Matrix3d Rotation(double yawDeg, double pitchDeg, double rollDeg)
{
    return (Eigen::AngleAxisd(rollDeg * kDeg, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(pitchDeg * kDeg, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(yawDeg * kDeg, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

class Mapping2DRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    void TearDown() override { EXPECT_EQ(host.globalSetdown(), PF_Err_NONE); }

    testhost::World Render(testhost::World& card, double fov, double yaw, double pitch, double roll)
    {
        host.setParam("FOV", fov);
        host.setParam("Yaw", yaw);
        host.setParam("Pitch", pitch);
        host.setParam("Roll", roll);
        testhost::World out(card.width(), card.height());
        out.fill(kSentinel);
        EXPECT_EQ(host.render(card, out), PF_Err_NONE);
        return out;
    }

    testhost::Host host{kBundle};
};

struct Placement {
    double fovParam;  // the "FOV" value set
    double fov;       // the view's width it stands for, degrees
    double yaw, pitch, roll;
};

// Every output pixel is the card where the model puts the card (opaque),
// transparent black where it does not, and never left as the host gave it.
// The four quadrants around the keyed direction show the card's quadrant
// colours the right way round, so the card's centre sits at the keyed
// direction.
TEST_F(Mapping2DRender, TheCardSitsAtTheKeyedDirectionKeepsItsAspectAndNothingElseShows)
{
    // A wide card, and a tall one (whose height then spans FOV), each in an
    // equirectangular frame of its own size.
    struct Card {
        int width, height;
        Placement placement;
    };
    const Card cards[] = {{720, 360, {80, 80, 0, 0, 0}},      {720, 360, {80, 80, 30, 0, 0}},
                          {720, 360, {60, 60, -60, 20, 0}},   {720, 360, {120, 120, 90, -35, 10}},
                          {720, 360, {80, 80, 180, 10, -25}}, {720, 360, {180, 178.2, 0, 0, 0}},
                          {720, 360, {1000, 178.2, -40, 0, 0}}, {300, 600, {60, 60, 20, 10, 0}},
                          {300, 600, {100, 100, -90, -30, 15}}};
    for (const Card& c : cards) {
        const Placement& p = c.placement;
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " card, FOV " << p.fovParam << ", "
                                          << p.yaw << ", " << p.pitch << ", " << p.roll);
        testhost::World card = testhost::makeLabelledCard(c.width, c.height, "TITLE");
        const testhost::World out = Render(card, p.fovParam, p.yaw, p.pitch, p.roll);
        const Eigen::Matrix3d R = Rotation(p.yaw, p.pitch, p.roll);
        // Half the card's width and height on the plane at distance 1: the
        // longer side spans FOV.
        const double a = double(c.width) / c.height;
        const double halfWidth = std::tan(p.fov / 2 * kDeg) * std::min(1.0, a);
        const double halfHeight = std::tan(p.fov / 2 * kDeg) * std::min(1.0, 1 / a);

        int wrong = 0, opaque = 0;
        std::string firstWrong;
        for (int j = 0; j < out.height(); ++j) {
            for (int i = 0; i < out.width(); ++i) {
                const double lon = (2.0 * i / (out.width() - 1) - 1) * kPi;
                const double lat = (0.5 - double(j) / (out.height() - 1)) * kPi;
                const Eigen::Vector3d d(-std::sin(lat), std::sin(lon) * std::cos(lat), std::cos(lon) * std::cos(lat));
                const Eigen::Vector3d s = R * d;
                // Card pixel position of s, by the card's own pixel centres.
                const double X = s[2] > 0 ? s[1] / s[2] : 1e9, Y = s[2] > 0 ? -s[0] / s[2] : 1e9;
                const double cx = (X / halfWidth * 0.5 + 0.5) * (card.width() - 1);
                const double cy = (-Y / halfHeight * 0.5 + 0.5) * (card.height() - 1);
                // The outermost ring of card pixels is transparent too; stay
                // a hair away from the edges the model cannot place exactly.
                const double m = 0.01;
                const bool inside = cx >= 1 + m && cx < card.width() - 2 - m && cy >= 1 + m && cy < card.height() - 2 - m;
                const bool outside = !(cx >= 1 - m && cx < card.width() - 2 + m && cy >= 1 - m && cy < card.height() - 2 + m);
                const PF_Pixel& px = out.at(i, j);
                bool ok = !SamePixel(px, kSentinel);
                if (inside) ok = ok && px.alpha == 255;
                if (outside) ok = ok && SamePixel(px, kTransparent);
                opaque += px.alpha == 255;
                if (!ok && wrong++ == 0)
                    firstWrong = "pixel " + std::to_string(i) + ", " + std::to_string(j) + " at card " +
                                 std::to_string(cx) + ", " + std::to_string(cy);
            }
        }
        EXPECT_EQ(wrong, 0) << firstWrong;
        EXPECT_GT(opaque, 100);

        // Quadrant probes a tenth of the card away from its centre.
        for (const int qx : {-1, 1}) {
            for (const int qy : {-1, 1}) {
                const double X = qx * 0.2 * halfWidth, Y = -qy * 0.2 * halfHeight;  // qy = 1: lower
                const Eigen::Vector3d dOut = R.transpose() * Eigen::Vector3d(-Y, X, 1).normalized();
                const double lon = std::atan2(dOut[1], dOut[2]), lat = std::asin(-dOut[0]);
                const int i = static_cast<int>(std::lround((lon / kPi + 1) / 2 * (out.width() - 1)));
                const int j = static_cast<int>(std::lround((0.5 - lat / kPi) * (out.height() - 1)));
                EXPECT_TRUE(SamePixel(out.at(i, j), testhost::cardQuadrantColour(qx > 0, qy > 0)))
                    << "quadrant " << qx << ", " << qy << " at pixel " << i << ", " << j;
            }
        }
    }
}

// FOV 0 leaves the card no field of view: no pixel has a position on it, and
// all of them come out transparent, like everything outside the card.
TEST_F(Mapping2DRender, NoFieldOfViewGivesATransparentFrame)
{
    testhost::World card = testhost::makeLabelledCard(200, 100, "TITLE");
    for (const double fov : {0.0, -30.0}) {
        const testhost::World out = Render(card, fov, 15, 5, 0);
        EXPECT_EQ(effect_test::CountPixels(out, kTransparent), 200 * 100) << fov;
    }
}

}  // namespace
