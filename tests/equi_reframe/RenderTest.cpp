// Renders of equi_reframe through the real bundle: without keyframes it is
// the CPU road of equi_reframe_ae, pixel for pixel.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

struct View {
    double fov, yaw, pitch, roll;
    int width, height;
};

testhost::World RenderView(testhost::Host& host, testhost::World& input, const View& v, double smooth)
{
    host.setParam("FOV", v.fov);
    host.setParam("Yaw", v.yaw);
    host.setParam("Pitch", v.pitch);
    host.setParam("Roll", v.roll);
    if (smooth >= 0) host.setParam("Smooth transition", smooth);
    testhost::World out(v.width, v.height);
    EXPECT_EQ(host.render(input, out), PF_Err_NONE);
    return out;
}

// FOV 0 and 100 are held at 5 and 95 percent alike; "Smooth transition" has
// nothing to smooth without keyframes.
TEST(ReframeRender, MatchesTheAfterEffectsFormWithoutKeyframes)
{
    testhost::Host reframe(EQUI_REFRAME_BUNDLE), reframeAe(EQUI_REFRAME_AE_BUNDLE);
    for (testhost::Host* h : {&reframe, &reframeAe}) {
        ASSERT_EQ(h->globalSetup(), PF_Err_NONE);
        ASSERT_EQ(h->paramsSetup(), PF_Err_NONE);
    }
    testhost::World pattern = testhost::makeTestPattern(1024, 512);
    const View views[] = {{50, 0, 0, 0, 160, 90},    {50, 30, -10, 0, 128, 128}, {20, -120, 60, 15, 90, 160},
                          {0, 45, 10, 0, 64, 48},    {100, 170, -5, -30, 64, 48}, {75, 0, 0, 90, 101, 51},
                          {50, 12, 34, 56, 64, 1}};
    for (const View& v : views) {
        SCOPED_TRACE(::testing::Message() << "FOV " << v.fov << ", " << v.yaw << ", " << v.pitch << ", " << v.roll
                                          << ", " << v.width << "x" << v.height);
        const testhost::World expected = RenderView(reframeAe, pattern, v, -1);
        EXPECT_TRUE(effect_test::SameImage(RenderView(reframe, pattern, v, 0), expected));
        EXPECT_TRUE(effect_test::SameImage(RenderView(reframe, pattern, v, 100), expected));
    }
}

}  // namespace
