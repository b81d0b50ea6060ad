// The effect's operator node found through the test host's Premiere
// sequence: first match, releases, the fallback through inputs, faults.

#include <gtest/gtest.h>

#include <vector>

#include "PremiereHostFixture.h"
#include "VideoManager.h"

namespace {

using testhost::PremiereOperator;
using Nodes = std::vector<csSDK_int32>;

class VideoManagerTest : public PremiereHostTest {
protected:
    PremiereOperator Other(csSDK_int64 id) { return PremiereOperator{true, id}; }
    PremiereOperator Unnamed() { return PremiereOperator{false, 0}; }

    // The software path's lookup; answers the node found.
    int Lookup(VideoManager& vm)
    {
        vm.setInstanceID(seq().effectRuntimeId());
        vm.AcquireOperatorNode(effectRef);
        return vm.getInstanceID();
    }

    void ExpectNothingHeld()
    {
        EXPECT_TRUE(seq().heldNodes().empty());
        EXPECT_EQ(seq().liveSegmentLists(), 0);
        EXPECT_EQ(seq().stats().foreignReleases, 0);
    }
};

TEST_F(VideoManagerTest, FirstMatchWinsAndTheOthersVisitedAreReleased)
{
    seq().setOperators({Other(11), seq().effectOperator(), seq().effectOperator(), Other(12)});
    VideoManager vm(videoSegments, utility, sequenceInfo);
    EXPECT_EQ(Lookup(vm), seq().operatorNode(1));
    // Only the node found is still held: the root node and operator 0 were
    // given back, operators 2 and 3 were never acquired.
    EXPECT_EQ(seq().heldNodes(), Nodes{seq().operatorNode(1)});
    EXPECT_EQ(seq().stats().calls.at("AcquireOperatorNodeID"), 2);
    EXPECT_EQ(seq().stats().calls.count("GetNodeInputCount"), 0u);
    vm.ReleaseAcquiredNodes();
    ExpectNothingHeld();
    vm.ReleaseAcquiredNodes();  // a second call gives back nothing more
    ExpectNothingHeld();
}

TEST_F(VideoManagerTest, NoMatchAndNoInputsFindsNothingAndHoldsNothing)
{
    seq().setOperators({Other(11), Unnamed(), Other(12)});
    VideoManager vm(videoSegments, utility, sequenceInfo);
    EXPECT_EQ(Lookup(vm), 0);
    EXPECT_EQ(seq().stats().calls.at("AcquireOperatorNodeID"), 3);
    ExpectNothingHeld();

    // An operator without the property never matches, not even identifier 0.
    VideoManager zero(videoSegments, utility, sequenceInfo);
    zero.setInstanceID(0);
    zero.AcquireOperatorNode(effectRef);
    EXPECT_EQ(zero.getInstanceID(), 0);
    ExpectNothingHeld();
}

TEST_F(VideoManagerTest, FallbackTakesOperatorIOfInputIAndReleasesWhatItVisited)
{
    seq().setOperators({Other(11)});
    // Input 0 has no operator 0; input 1 has an operator 1.
    seq().setInputs({{}, {Other(21), Other(22)}, {seq().effectOperator()}});
    VideoManager vm(videoSegments, utility, sequenceInfo);
    EXPECT_EQ(Lookup(vm), seq().inputOperatorNode(1, 1));
    EXPECT_EQ(seq().heldNodes(), (Nodes{seq().inputNode(0), seq().inputNode(1), seq().inputOperatorNode(1, 1)}));
    vm.ReleaseAcquiredNodes();
    ExpectNothingHeld();

    // No input supplies its operator i: nothing found, inputs released.
    seq().setInputs({{}, {Other(21)}});
    VideoManager none(videoSegments, utility, sequenceInfo);
    EXPECT_EQ(Lookup(none), 0);
    none.ReleaseAcquiredNodes();
    ExpectNothingHeld();
}

TEST_F(VideoManagerTest, TheClipIsLookedUpAtTheMiddleOfItsTrackItem)
{
    struct Case {
        A_long start, duration;
        PrTime time;
    } cases[] = {{0, 0, 0}, {10, 7, 13}, {0, 300, 150}, {5, -7, 2}};
    for (const Case& c : cases) {
        seq().setClip(c.start, c.duration);
        VideoManager vm(videoSegments, utility, sequenceInfo);
        const int root = vm.AcquireRootNode(effectRef);
        EXPECT_EQ(root, vm.getRootNodeID());
        EXPECT_TRUE(seq().stats().nodeLookedUp);
        EXPECT_EQ(seq().stats().lastLookupTime, c.time) << c.start << " " << c.duration;
        if (vm.getRootNodeID() != 0) {
            EXPECT_EQ(vm.getRootNodeID(), seq().clipNode());
            videoSegments->ReleaseVideoNodeID(vm.getRootNodeID());
        }
        ExpectNothingHeld();
    }
}

TEST_F(VideoManagerTest, AFailingHostYieldsNoNodeAndLeavesNothingAcquired)
{
    const char* faults[] = {"GetContainingTimelineID", "AcquireVideoSegmentsID", "AcquireNodeForTime",
                            "GetNodeOperatorCount", "AcquireOperatorNodeID", "GetNodeProperty"};
    for (const char* fault : faults) {
        host.faults().failingPremiereCalls = {fault};
        VideoManager vm(videoSegments, utility, sequenceInfo);
        EXPECT_EQ(Lookup(vm), 0) << fault;
        vm.ReleaseAcquiredNodes();
        ExpectNothingHeld();
    }
}

TEST_F(VideoManagerTest, GpuPathStoresTheNodeAndAsksTheHostNothing)
{
    VideoManager vm(videoSegments, nullptr, nullptr);
    EXPECT_EQ(vm.getInstanceID(), 0);
    EXPECT_EQ(vm.getRootNodeID(), 0);
    vm.setInstanceID(seq().effectNode());
    EXPECT_EQ(vm.getInstanceID(), seq().effectNode());
    vm.setRootNodeID(77);
    EXPECT_EQ(vm.getRootNodeID(), 77);
    vm.ReleaseAcquiredNodes();  // the filter's node is the host's: not released
    EXPECT_TRUE(seq().stats().calls.empty());

    // Without suites the lookup finds nothing and does not crash.
    VideoManager bare;
    bare.setInstanceID(5);
    EXPECT_EQ(bare.AcquireOperatorNode(effectRef), 0);
}

}  // namespace
