// The test host as Premiere Pro: the suites it serves, the values and keys
// of its sequence, time in ticks, and the bookkeeping of nodes.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "PF_UtilitySuite.h"
#include "PrSDKMemoryManagerSuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKVideoSegmentSuite.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"

namespace {

// Each pair is a suite name and its served version as text; the test reads the version with atoi.
const char* const kPremiereSuites[][2] = {{kPrSDKVideoSegmentSuite, "6"},
                                          {kPrSDKMemoryManagerSuite, "4"},
                                          {kPrSDKSequenceInfoSuite, "4"},
                                          {kPFUtilitySuite, "3"}};

class PremiereSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setup declares four parameters, so the slider added next is the fifth, reached with
        // index 4 in the Premiere calls.
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);  // FOV, Yaw, Pitch, Roll
        PF_ParamDef smooth;
        std::memset(&smooth, 0, sizeof(smooth));
        smooth.param_type = PF_Param_FLOAT_SLIDER;
        std::strcpy(smooth.name, "Smooth transition");
        smooth.u.fs_d.value = 25;
        // Passing -1 as the index adds the slider after the four declared ones. It must be added
        // before switching to Premiere Pro and acquiring the suites, which are served only as
        // Premiere Pro.
        ASSERT_EQ(host.addParam(-1, &smooth), PF_Err_NONE);
        host.setApplication(testhost::kApplPremierePro);
        const void* s = nullptr;
        ASSERT_EQ(host.acquireSuite(kPrSDKVideoSegmentSuite, 6, &s), kSPNoError);
        video = static_cast<const PrSDKVideoSegmentSuite*>(s);
        ASSERT_EQ(host.acquireSuite(kPrSDKSequenceInfoSuite, 4, &s), kSPNoError);
        info = static_cast<const PrSDKSequenceInfoSuite*>(s);
        ASSERT_EQ(host.acquireSuite(kPFUtilitySuite, 3, &s), kSPNoError);
        utility = static_cast<const PF_UtilitySuite3*>(s);
    }

    testhost::PremiereSequence& seq() { return host.premiere(); }

    testhost::Host host{EQUI_REFRAME_AE_BUNDLE};
    // These three suite pointers are set in SetUp and are valid in every test.
    const PrSDKVideoSegmentSuite* video = nullptr;
    const PrSDKSequenceInfoSuite* info = nullptr;
    const PF_UtilitySuite3* utility = nullptr;
};

TEST_F(PremiereSequenceTest, ThePremiereSuitesAreServedOnlyAsPremierePro)
{
    for (auto& suite : kPremiereSuites) {
        const void* s = nullptr;
        const A_long version = std::atoi(suite[1]);
        // Each round switches back to After Effects so that the refusal is checked before
        // acceptance.
        host.setApplication(testhost::kApplAfterEffects);
        EXPECT_NE(host.acquireSuite(suite[0], version, &s), kSPNoError) << suite[0];
        EXPECT_EQ(s, nullptr);
        host.setApplication(testhost::kApplPremierePro);
        EXPECT_EQ(host.acquireSuite(suite[0], version, &s), kSPNoError) << suite[0];
        EXPECT_NE(s, nullptr);
        // Only the listed version is served; the next version up is refused.
        EXPECT_NE(host.acquireSuite(suite[0], version + 1, &s), kSPNoError) << suite[0];
    }
    // The loop ends with Premiere Pro set, so in_data reports its id.
    EXPECT_EQ(host.inData().appl_id, testhost::kApplPremierePro);
}

TEST_F(PremiereSequenceTest, ValuesAreInterpolatedLinearlyAndAnsweredByType)
{
    const csSDK_int32 node = seq().effectNode();
    // The effect node is the first operator node.
    ASSERT_EQ(node, seq().operatorNode(0));
    host.setParam("FOV", 70);
    // Yaw has keys at 1000 → 10, 3000 → 50 and 4000 → -50. At 1500, a quarter of the way from 10
    // to 50, the value is 20. At 3500, halfway from 50 to -50, it is 0.
    seq().setKeyframe("Yaw", 1000, 10);
    seq().setKeyframe("Yaw", 3000, 50);
    seq().setKeyframe("Yaw", 4000, -50);
    struct Case {
        // Index 0 is FOV, 1 is Yaw, 3 is Roll and 4 is the slider.
        csSDK_int32 index;  // declared parameter index - 1
        PrTime t;
        PrParamType type;
        double value;
    } cases[] = {
        {1, 0, kPrParamType_Float32, 10},      // before the first key
        {1, 1000, kPrParamType_Float32, 10},
        {1, 1500, kPrParamType_Float32, 20},   // linear
        {1, 3500, kPrParamType_Float32, 0},
        {1, 9000, kPrParamType_Float32, -50},  // after the last key
        {0, 2000, kPrParamType_Float32, 70},   // no keys: the current value
        {4, 2000, kPrParamType_Float64, 25},   // float slider
    };
    for (const Case& c : cases) {
        PrParam p;
        std::memset(&p, 0, sizeof(p));
        ASSERT_EQ(video->GetParam(node, c.index, c.t, &p), suiteError_NoError);
        EXPECT_EQ(p.mType, c.type);
        // The field to compare is chosen by the expected type: float sliders come back as 64-bit
        // values, the other parameters as 32-bit.
        EXPECT_EQ(c.type == kPrParamType_Float32 ? p.mFloat32 : p.mFloat64, c.value) << c.index << " @" << c.t;
    }
    PrParam p;
    // There are five parameters, indices 0 to 4, so index 5 does not exist.
    EXPECT_NE(video->GetParam(node, 5, 0, &p), suiteError_NoError);            // no such parameter
    EXPECT_NE(video->GetParam(seq().clipNode(), 1, 0, &p), suiteError_NoError);  // not the effect
    // An unknown node id gets the specific suiteError_IDNotValid.
    EXPECT_EQ(video->GetParam(999, 1, 0, &p), suiteError_IDNotValid);
}

TEST_F(PremiereSequenceTest, NextKeyframeIsStrictlyAfterTheTime)
{
    const csSDK_int32 node = seq().effectNode();
    seq().setKeyframe("Roll", 0, 1);
    seq().setKeyframe("Roll", 500, 2);
    PrTime next = -7;
    csSDK_int32 mode = -1;
    // Index 3 is Roll, whose keys are at 0 and 500. Time -1 gives 0, time 0 gives 500, and time
    // 500 has nothing after it.
    EXPECT_EQ(video->GetNextKeyframeTime(node, 3, -1, &next, &mode), suiteError_NoError);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(video->GetNextKeyframeTime(node, 3, 0, &next, &mode), suiteError_NoError);
    EXPECT_EQ(next, 500);
    EXPECT_EQ(video->GetNextKeyframeTime(node, 3, 500, &next, &mode), suiteError_NoKeyframeAfterInTime);
    // Yaw has no keys, so the call fails and next keeps the 500 from the earlier call.
    EXPECT_EQ(video->GetNextKeyframeTime(node, 1, -1, &next, &mode), suiteError_NoKeyframeAfterInTime);
    EXPECT_EQ(next, 500);  // untouched
}

TEST_F(PremiereSequenceTest, EffectTimeAndTicksAgree)
{
    EXPECT_EQ(seq().ticksPerFrame(), kPrTicksPerSecond / 30);  // the host's default 1/30
    struct Case {
        A_u_long scale;
        A_long step;
        PrTime ticksPerFrame;
    } cases[] = {{30, 1, 8467200000LL}, {25, 1, 10160640000LL}, {24000, 1001, 10594584000LL}, {600, 20, 8467200000LL}};
    for (const Case& c : cases) {
        seq().setFrameRate(c.scale, c.step);
        EXPECT_EQ(seq().ticksPerFrame(), c.ticksPerFrame);
        seq().setFrame(12);
        const PF_InData in = host.inData();
        // Effect time counts in steps, so frame 12 at a step of 1001 is 12012 units.
        EXPECT_EQ(in.current_time, 12 * c.step);
        EXPECT_EQ(in.time_step, c.step);
        EXPECT_EQ(in.time_scale, c.scale);
        // Seconds on the effect side times ticks per second.
        EXPECT_EQ(PrTime(in.current_time) * kPrTicksPerSecond / PrTime(in.time_scale), seq().ticksAtFrame(12));
        PrTime ticks = 0;
        ASSERT_EQ(info->GetFrameRate(seq().timelineId(), &ticks), suiteError_NoError);
        EXPECT_EQ(ticks, c.ticksPerFrame);
    }
    // 254016000000 / 11 is not a whole number, so the rate is refused.
    EXPECT_THROW(seq().setFrameRate(11, 1), std::invalid_argument);  // not whole ticks
    PrTime ticks = 0;
    // An unknown timeline id is refused.
    EXPECT_NE(info->GetFrameRate(seq().timelineId() + 1, &ticks), suiteError_NoError);
}

TEST_F(PremiereSequenceTest, UtilitySuiteAnswersFromTheModel)
{
    const PF_ProgPtr ref = host.inData().effect_ref;
    // The clip starts at 12 and lasts 90, the values GetTrackItemStart and GetClipDuration must
    // return.
    seq().setClip(12, 90);
    seq().setEffectRuntimeId(4321);
    A_long v = 0;
    PrTimelineID timeline = 0;
    EXPECT_EQ(utility->GetFilterInstanceID(ref, &v), PF_Err_NONE);
    EXPECT_EQ(v, 4321);
    EXPECT_EQ(utility->GetContainingTimelineID(ref, &timeline), PF_Err_NONE);
    EXPECT_EQ(timeline, seq().timelineId());
    EXPECT_EQ(utility->GetTrackItemStart(ref, &v), PF_Err_NONE);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(utility->GetClipDuration(ref, &v), PF_Err_NONE);
    EXPECT_EQ(v, 90);
    EXPECT_NE(utility->GetClipDuration(nullptr, &v), PF_Err_NONE);  // not this effect
}

TEST_F(PremiereSequenceTest, EveryAcquisitionIsCountedAndFaultsFailTheirQuery)
{
    csSDK_int32 segments = 0, root = 0, op = 0;
    // The node chain is acquired in order: the segment list from the timeline, the root node at
    // time 0, then operator 0 of the root.
    ASSERT_EQ(video->AcquireVideoSegmentsID(seq().timelineId(), &segments), suiteError_NoError);
    ASSERT_EQ(video->AcquireNodeForTime(segments, 0, &root, nullptr), suiteError_NoError);
    ASSERT_EQ(video->AcquireOperatorNodeID(root, 0, &op), suiteError_NoError);
    csSDK_int64 id = 0;
    EXPECT_EQ(video->GetNodeProperty(op, kVideoSegmentProperty_Effect_RuntimeInstanceID, &id), suiteError_NoError);
    EXPECT_EQ(id, seq().effectRuntimeId());
    EXPECT_NE(video->GetNodeProperty(op, "Other::Property", &id), suiteError_NoError);
    // Held nodes are listed in acquisition order; the segment list is tracked apart from them.
    EXPECT_EQ(seq().heldNodes(), (std::vector<csSDK_int32>{root, op}));
    EXPECT_EQ(seq().liveSegmentLists(), 1);

    EXPECT_EQ(video->ReleaseVideoNodeID(op), suiteError_NoError);
    // Releasing op a second time is refused and counted as the single foreign release.
    EXPECT_EQ(video->ReleaseVideoNodeID(op), suiteError_IDNotValid);  // twice
    EXPECT_EQ(video->ReleaseVideoNodeID(root), suiteError_NoError);
    EXPECT_EQ(video->ReleaseVideoSegmentsID(segments), suiteError_NoError);
    EXPECT_TRUE(seq().heldNodes().empty());
    EXPECT_EQ(seq().liveSegmentLists(), 0);
    EXPECT_EQ(seq().stats().foreignReleases, 1);
    EXPECT_EQ(seq().stats().nodesAcquired, 2);
    EXPECT_EQ(seq().stats().nodesReleased, 2);

    // A named failing call returns suiteError_Fail and leaves its outputs as they were, so
    // segments stays 0 and mFloat32 stays 3.
    host.faults().failingPremiereCalls = {"AcquireVideoSegmentsID", "GetParam"};
    segments = 0;
    EXPECT_EQ(video->AcquireVideoSegmentsID(seq().timelineId(), &segments), suiteError_Fail);
    EXPECT_EQ(segments, 0);
    PrParam p;
    p.mFloat32 = 3;
    EXPECT_EQ(video->GetParam(seq().effectNode(), 1, 0, &p), suiteError_Fail);
    EXPECT_EQ(p.mFloat32, 3);
    // The count includes the failed call, which is the only GetParam call in this test.
    EXPECT_EQ(seq().stats().calls.at("GetParam"), 1);
}

TEST_F(PremiereSequenceTest, TheParameterListHoldsTheKeyedValuesAtTheHostsTime)
{
    // Keys may be set out of order. With Yaw at frame 0 → 10.5 and frame 10 → 30.5, frame 5 gives
    // 20.5.
    seq().setKeyframeAtFrame("Yaw", 10, 30.5);
    seq().setKeyframeAtFrame("Smooth transition", 0, 10);
    seq().setKeyframeAtFrame("Pitch", 3, -7);
    seq().setKeyframeAtFrame("Yaw", 0, 10.5);
    seq().setFrame(5);
    // The keyed values reach the host's parameter list only through this call, at the frame set
    // just above.
    seq().applyKeyedValues();
    EXPECT_EQ(host.param("Yaw"), 20.5);  // halfway from frame 0 to frame 10
    EXPECT_EQ(host.param("Pitch"), -7);  // held after its one key
    EXPECT_EQ(host.param("Smooth transition"), 10);
    EXPECT_EQ(host.param("Roll"), 0);    // not keyed: untouched
}

// At 29.97 frames per second the frame times of late frames do not fit in
// 32 bits at a step of 1001: the host then counts in a smaller step, the
// ticks stay exact, and a frame whose time cannot be given is refused.
TEST_F(PremiereSequenceTest, LateFramesKeepExactTimes)
{
    // This is 8467200 × 1001 = 8475667200 ticks per frame. It is passed explicitly while the
    // effect side counts in 2997/100.
    const PrTime ticks = kPrTicksPerSecond / 30000 * 1001;
    seq().setFrameRate(2997, 100, ticks);
    EXPECT_EQ(seq().ticksPerFrame(), ticks);
    seq().setKeyframeAtFrame("Yaw", 0, 0);
    seq().setKeyframeAtFrame("Yaw", 9999999, 100);
    for (long long frame : {3000000LL, 9999998LL}) {
        seq().setFrame(frame);
        // Dividing current_time by the step must give back the exact frame, even for late frames.
        EXPECT_EQ(host.inData().current_time / host.inData().time_step, frame);
        seq().applyKeyedValues();
        // Linear in exact ticks: 100 · frame / 9999999, to the 16.16 step.
        EXPECT_NEAR(host.param("Yaw"), 100.0 * double(frame) / 9999999.0, 1.0 / 65536) << frame;
    }
    // 30000/1001 itself: frame 3000000 is 3003000000 units, beyond 32 bits.
    seq().setFrameRate(30000, 1001);
    // At a step of 1001, 3000000 × 1001 = 3003000000 is past 2147483647.
    EXPECT_THROW(seq().setFrame(3000000), std::out_of_range);
    // 2145339 × 1001 = 2147484339 is just over 2147483647, so this is the first frame refused.
    EXPECT_THROW(seq().setFrame(2145339), std::out_of_range);
    seq().setFrame(2145338);  // the last that fits: 2147483338 units
    EXPECT_EQ(host.inData().current_time, 2145338 * 1001);
}

}  // namespace
