#pragma once
// The effect's video node in a Premiere Pro sequence: the operator node that
// applies the effect to its clip, which the keyframe access needs.
//
// Software path: construct with the three suites, setInstanceID(the
// effect's runtime instance identifier), AcquireOperatorNode(effect_ref),
// then getInstanceID() is the operator node (0 when none was found). The
// node found and the input nodes the search visited stay acquired until
// ReleaseAcquiredNodes; the destructor releases nothing.
// GPU path: setInstanceID(the filter instance's node), getInstanceID(); no
// lookup takes place.
//
// Host results are not tested: every output starts at 0, so a failing call
// yields 0. A null suite behaves as a host whose every call fails.

#include <vector>

#include "AE_Effect.h"
#include "PF_UtilitySuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKVideoSegmentSuite.h"

class VideoManager {
public:
    VideoManager();
    // The utility suite is the second argument, the sequence-info suite the
    // third (stored, not needed by the lookup).
    VideoManager(PrSDKVideoSegmentSuite* videoSegmentSuite, PF_UtilitySuite3* utilitySuite,
                 PrSDKSequenceInfoSuite* sequenceInfoSuite);
    ~VideoManager();

    // AcquireRootNode, AcquireOperatorNodeFromSegment on the root node, then
    // releases the root node.
    int AcquireOperatorNode(PF_ProgPtr effect_ref);
    // The clip's node at start + duration / 2 (32-bit, the halving truncates)
    // of its track item, into rootNodeID.
    int AcquireRootNode(PF_ProgPtr effect_ref);
    // Among the root node's operators, the first whose runtime instance
    // identifier equals instanceID; the others visited are released. If none
    // matches, operator i of input i for the first input that has one.
    // instanceID becomes the node found, or 0.
    int AcquireOperatorNodeFromSegment(int rootNode);
    // Gives back the operator node the lookup found and the input nodes it
    // visited; a node set with setInstanceID is the caller's and stays.
    void ReleaseAcquiredNodes();

    int getInstanceID() const { return instanceID; }
    void setInstanceID(int id) { instanceID = id; }
    int getRootNodeID() const { return rootNodeID; }
    void setRootNodeID(int id) { rootNodeID = id; }

private:
    void ReleaseNode(csSDK_int32 node);

    csSDK_int32 rootNodeID;
    csSDK_int32 instanceID;
    PrSDKVideoSegmentSuite* videoSegmentSuite;
    PF_UtilitySuite3* utilitySuite;
    PrSDKSequenceInfoSuite* sequenceInfoSuite;
    // What the lookup acquired and has not given back yet.
    csSDK_int32 acquiredOperatorNode = 0;
    std::vector<csSDK_int32> acquiredInputNodes;
};
