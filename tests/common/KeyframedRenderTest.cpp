// Keyframed renders of the three Premiere Pro effects through the test
// host's Premiere sequence and the real bundles: a frame on a key shows the
// keyed view, the two roads of the software renders part between keys, and
// "Smooth transition" changes only frames strictly between keys. Each keyed
// frame is compared with a render of the same bundle at fixed angles and no
// keys, so no expectation comes from the smoothing code itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "EffectTestSupport.h"
#include "RotationPlot.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

struct Effect {
    const char* bundle;
    double yawBetweenKeys;  // the view at 1500 ticks, keys at 1000 (yaw 0) and 2000 (yaw 90), Smooth transition 0
    double otherRoadsYaw;
    bool card;              // the input is a flat card (equi_mapping2d)
    int outW, outH;
};

// equi_reframe's software render keeps the first key time 0, so the span
// 1000..2000 is only eased out: t = 0.5 becomes 0.75. equi_horizon and
// equi_mapping2d drop time 0, whose angles equal those at 1000: the span is
// eased in and out, 0.5 becomes 0.25 and then 0.4375.
const Effect kEffects[] = {{EQUI_REFRAME_BUNDLE, 67.5, 39.375, false, 96, 64},
                           {EQUI_HORIZON_BUNDLE, 39.375, 67.5, false, 256, 128},
                           {EQUI_MAPPING2D_BUNDLE, 39.375, 67.5, true, 256, 128}};

void PrintTo(const Effect& e, std::ostream* os) { *os << e.bundle; }

std::string EffectName(const ::testing::TestParamInfo<Effect>& info)
{
    std::string name = info.param.bundle;
    name = name.substr(name.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

// Pixels whose channels differ by more than 2 levels, as a fraction.
double DifferingFraction(const testhost::World& a, const testhost::World& b)
{
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const PF_Pixel &p = a.at(x, y), &q = b.at(x, y);
            const int d = std::max({std::abs(p.alpha - q.alpha), std::abs(p.red - q.red),
                                    std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
            differing += d > 2;
        }
    return double(differing) / (double(a.width()) * a.height());
}

class KeyframedRender : public ::testing::TestWithParam<Effect> {
protected:
    void SetUp() override
    {
        host.setApplication(testhost::kApplPremierePro);
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        if (GetParam().card) host.setParam("FOV", 70);
        // 500 ticks a frame: frame 2 is at 1000 ticks, frame 3 at 1500.
        seq().setTicksPerFrame(500);
    }
    void TearDown() override
    {
        EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
        EXPECT_TRUE(seq().heldNodes().empty());
        EXPECT_EQ(seq().liveSegmentLists(), 0);
    }

    testhost::PremiereSequence& seq() { return host.premiere(); }

    testhost::World RenderFrame(int frame)
    {
        seq().setFrame(frame);
        seq().applyKeyedValues();
        testhost::World out(GetParam().outW, GetParam().outH);
        out.fill(PF_Pixel{9, 9, 9, 9});
        EXPECT_EQ(host.render(input, out), PF_Err_NONE);
        return out;
    }
    // A render at fixed angles without keys, at frame 0; the keys are kept.
    testhost::World RenderFixed(double yaw, double pitch, double roll)
    {
        testhost::Host fixed(GetParam().bundle);
        fixed.setApplication(testhost::kApplPremierePro);
        EXPECT_EQ(fixed.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(fixed.paramsSetup(), PF_Err_NONE);
        for (const testhost::DeclaredParam& d : host.declaredParams())
            if (d.name == "FOV") fixed.setParam("FOV", host.param("FOV"));
        fixed.setParam("Yaw", yaw);
        fixed.setParam("Pitch", pitch);
        fixed.setParam("Roll", roll);
        testhost::World out(GetParam().outW, GetParam().outH);
        EXPECT_EQ(fixed.render(input, out), PF_Err_NONE);
        EXPECT_EQ(fixed.globalSetdown(), PF_Err_NONE);
        return out;
    }
    void KeyTurn()
    {
        seq().setKeyframe("Yaw", 1000, 0);
        seq().setKeyframe("Yaw", 2000, 90);
        for (PrTime t : {1000, 2000}) {
            seq().setKeyframe("Pitch", t, 10);
            seq().setKeyframe("Roll", t, 5);
        }
        // The current values are not what a Premiere Pro render reads.
        host.setParam("Yaw", 33);
    }

    testhost::Host host{GetParam().bundle};
    testhost::World input = GetParam().card ? testhost::makeLabelledCard(256, 128, "KEY")
                                            : testhost::makeTestPattern(256, 128);
};

TEST_P(KeyframedRender, AFrameOnAKeyShowsTheKeyedView)
{
    KeyTurn();
    EXPECT_TRUE(effect_test::SameImage(RenderFrame(2), RenderFixed(0, 10, 5)));
    EXPECT_TRUE(effect_test::SameImage(RenderFrame(4), RenderFixed(90, 10, 5)));
    // Before the first key and after the last the keyed values hold.
    EXPECT_TRUE(effect_test::SameImage(RenderFrame(1), RenderFixed(0, 10, 5)));
    EXPECT_TRUE(effect_test::SameImage(RenderFrame(9), RenderFixed(90, 10, 5)));
}

// Halfway in time between the keys each road shows its own eased yaw (the
// same pitch and roll at both keys turn the slerp about the yaw axis alone).
TEST_P(KeyframedRender, BetweenKeysEachRoadShowsItsEasedYaw)
{
    KeyTurn();
    const testhost::World between = RenderFrame(3);
    EXPECT_LT(DifferingFraction(between, RenderFixed(GetParam().yawBetweenKeys, 10, 5)), 0.002);
    EXPECT_GT(DifferingFraction(between, RenderFixed(GetParam().otherRoadsYaw, 10, 5)), 0.01);
    EXPECT_GT(DifferingFraction(between, RenderFixed(45, 10, 5)), 0.01);  // the host's linear value
}

// Keys at frames 0, 4 and 8 on Yaw and Pitch: "Smooth transition" 0 and 100
// render the same frames on the keys and after the last, different frames
// strictly between keys.
TEST_P(KeyframedRender, SmoothTransitionChangesOnlyFramesStrictlyBetweenKeys)
{
    seq().setKeyframeAtFrame("Yaw", 0, 0);
    seq().setKeyframeAtFrame("Yaw", 4, 80);
    seq().setKeyframeAtFrame("Yaw", 8, 20);
    seq().setKeyframeAtFrame("Pitch", 0, 0);
    seq().setKeyframeAtFrame("Pitch", 4, 30);
    seq().setKeyframeAtFrame("Pitch", 8, -10);
    for (int frame = 0; frame <= 10; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        host.setParam("Smooth transition", 0);
        const testhost::World linear = RenderFrame(frame);
        host.setParam("Smooth transition", 100);
        const testhost::World spline = RenderFrame(frame);
        const bool strictlyBetween = frame % 4 != 0 && frame < 8;
        EXPECT_EQ(!effect_test::SameImage(linear, spline), strictlyBetween);
    }
}

// The rotation plot's angles are what the render shows: a render at the
// plotted angles without keys matches the keyed frame.
TEST_P(KeyframedRender, ThePlottedAnglesAreTheRenderedView)
{
    seq().setKeyframeAtFrame("Yaw", 0, -20);
    seq().setKeyframeAtFrame("Yaw", 6, 120);
    seq().setKeyframeAtFrame("Roll", 6, -25);
    seq().setKeyframeAtFrame("Pitch", 3, 35);
    host.setParam("Smooth transition", 100);
    const std::vector<equi_host::RotationSample> samples = equi_host::SampleRotations(host, 1, 5);
    ASSERT_EQ(samples.size(), 5u);
    for (const equi_host::RotationSample& s : samples) {
        SCOPED_TRACE(::testing::Message() << "frame " << s.frame);
        const testhost::World keyed = RenderFrame(static_cast<int>(s.frame));
        EXPECT_LT(DifferingFraction(keyed, RenderFixed(s.smooth100[0], s.smooth100[1], s.smooth100[2])), 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, KeyframedRender, ::testing::ValuesIn(kEffects), EffectName);

}  // namespace
