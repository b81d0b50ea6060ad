// The software render of every bundle under bad or degenerate host input:
// an error code or an unchanged output, never a crash; and frames one pixel
// wide or high, whose single column or row is sampled at its centre.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "AE_EffectCB.h"
#include "EffectTestSupport.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

using effect_test::CountPixels;

const PF_Pixel kSentinel = {9, 9, 9, 9};

class SoftwareRender : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    bool HasSmoothTransition() const { return host.declaredParams().back().type == PF_Param_FLOAT_SLIDER; }

    testhost::Host host{GetParam()};
};

TEST_P(SoftwareRender, MissingSuitesAreBadCallbackParams)
{
    testhost::World in(16, 8), out(8, 8);
    host.faults().withheldSuites.insert("PF Iterate8 Suite");
    EXPECT_EQ(host.render(in, out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
    host.faults().nullBasicSuite = true;
    EXPECT_EQ(host.render(in, out), PF_Err_BAD_CALLBACK_PARAM);
}

// An iteration that fails (a user's cancel, the host out of memory) makes
// the render answer its error, in After Effects and in Premiere Pro, with
// every suite given back.
TEST_P(SoftwareRender, AFailingIterationIsTheRendersAnswer)
{
    testhost::World in = testhost::makeTestPattern(32, 16), out(16, 8);
    for (A_long application : {testhost::kApplAfterEffects, testhost::kApplPremierePro}) {
        host.setApplication(application);
        for (PF_Err err : {PF_Interrupt_CANCEL, PF_Err_OUT_OF_MEMORY, PF_Err_INTERNAL_STRUCT_DAMAGED}) {
            SCOPED_TRACE(::testing::Message() << "application " << application << ", error " << err);
            host.faults().iterateError = err;
            const int iterations = host.stats().iterateCalls;
            EXPECT_EQ(host.render(in, out), err);
            EXPECT_EQ(host.stats().iterateCalls, iterations + 1);  // the software road, on the CPU
            EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
        }
    }
    host.faults().iterateError = PF_Err_NONE;
    EXPECT_EQ(host.render(in, out), PF_Err_NONE);
}

TEST_P(SoftwareRender, MissingRecordsAreBadCallbackParams)
{
    testhost::World in(16, 8);
    EXPECT_EQ(host.command(PF_Cmd_RENDER, &in, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);

    // A host that hands over no parameter list, or a list with a hole.
    SPBasicSuite basic;
    std::memset(&basic, 0, sizeof(basic));
    PF_UtilCallbacks utils;
    std::memset(&utils, 0, sizeof(utils));
    utils.subpixel_sample = [](PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel*) -> PF_Err { return 0; };
    PF_InData inData;
    PF_OutData outData;
    std::memset(&inData, 0, sizeof(inData));
    std::memset(&outData, 0, sizeof(outData));
    inData.pica_basicP = &basic;
    inData.utils = &utils;
    testhost::World out(4, 4);
    EXPECT_EQ(host.bundle().entryPoint()(PF_Cmd_RENDER, &inData, &outData, nullptr, out.def(), nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    PF_ParamDef layer;
    std::memset(&layer, 0, sizeof(layer));
    PF_ParamDef* holed[6] = {&layer, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(host.bundle().entryPoint()(PF_Cmd_RENDER, &inData, &outData, holed, out.def(), nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    inData.utils = nullptr;  // no sampler
    EXPECT_EQ(host.bundle().entryPoint()(PF_Cmd_RENDER, &inData, &outData, holed, out.def(), nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
}

// Nothing to sample from or nothing to draw: success, and the output stays.
TEST_P(SoftwareRender, EmptyFramesLeaveTheOutputAlone)
{
    testhost::World pattern = testhost::makeTestPattern(64, 32);
    testhost::World empty(0, 0);
    EXPECT_EQ(host.render(pattern, empty), PF_Err_NONE);
    testhost::World noInput(0, 0), out(8, 8);
    out.fill(kSentinel);
    EXPECT_EQ(host.render(noInput, out), PF_Err_NONE);
    EXPECT_EQ(CountPixels(out, kSentinel), 64);
    EXPECT_EQ(host.stats().iterateCalls, 0);
}

// Odd sizes, the largest angles a 16.16 parameter holds, and weights that
// are no numbers: an answer, never a crash. The weights are read only
// between keys in Premiere Pro, so they are tried there: a frame between
// two yaw keys renders as with "Smooth transition" 0.
TEST_P(SoftwareRender, ExtremeValuesAreAnswered)
{
    host.setParam("Yaw", 32767.5);
    host.setParam("Pitch", -32768);
    host.setParam("Roll", 32767.99);
    testhost::World odd = testhost::makeTestPattern(7, 3), out(7, 3);
    EXPECT_EQ(host.render(odd, out), PF_Err_NONE);
    if (!HasSmoothTransition()) return;

    host.setApplication(testhost::kApplPremierePro);
    host.premiere().setKeyframeAtFrame("Yaw", 0, 0);
    host.premiere().setKeyframeAtFrame("Yaw", 4, 90);
    host.premiere().setFrame(1);
    host.setParam("Smooth transition", 0);
    testhost::World pattern = testhost::makeTestPattern(64, 32), plain(64, 32), keyed(64, 32);
    ASSERT_EQ(host.render(pattern, plain), PF_Err_NONE);
    ASSERT_LT(CountPixels(plain, PF_Pixel{0, 0, 0, 0}), 64 * 32);  // something is drawn
    for (double s : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
        host.setParam("Smooth transition", s);
        keyed.fill(kSentinel);
        EXPECT_EQ(host.render(pattern, keyed), PF_Err_NONE) << s;
        EXPECT_TRUE(effect_test::SameImage(keyed, plain)) << s;
    }
}

// A frame one pixel wide or high has no span on that axis (x / (W - 1) is
// 0 / 0): its pixels sample the axis's centre instead, so every pixel of the
// output is written.
TEST_P(SoftwareRender, OnePixelAxesAreSampledAtTheirCentre)
{
    struct Size {
        int w, h;
    };
    host.setParam("Yaw", 20);
    for (const Size s : {Size{64, 1}, Size{1, 48}, Size{1, 1}}) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        testhost::World in = testhost::makeTestPattern(s.w, s.h);
        testhost::World out(s.w, s.h);
        out.fill(kSentinel);
        ASSERT_EQ(host.render(in, out), PF_Err_NONE);
        EXPECT_EQ(CountPixels(out, kSentinel), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, SoftwareRender,
                         ::testing::Values(EQUI_REFRAME_AE_BUNDLE, EQUI_HORIZON_BUNDLE, EQUI_MAPPING2D_BUNDLE,
                                           EQUI_REFRAME_BUNDLE),
                         effect_test::BundleName);

}  // namespace
