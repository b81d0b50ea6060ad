/*
 * Finds the effect's operator node in Premiere Pro's video segment graph and tracks every node it
 * acquires, so all of them can be released together. AcquireOperatorNode takes the root node of
 * the clip's segment at the clip's middle. It then searches the root's operators for the one whose
 * runtime instance property equals instanceID, and falls back to the root's inputs if none
 * matches. The root is released at once. The found operator and the inputs stay acquired until
 * ReleaseAcquiredNodes. instanceID must be set before the search, which overwrites it.
 */
#include "VideoManager.h"

#include <cstdint>

VideoManager::VideoManager()
    : rootNodeID(0), instanceID(0), videoSegmentSuite(nullptr), utilitySuite(nullptr), sequenceInfoSuite(nullptr)
{
}

VideoManager::VideoManager(PrSDKVideoSegmentSuite* videoSegmentSuite, PF_UtilitySuite3* utilitySuite,
                           PrSDKSequenceInfoSuite* sequenceInfoSuite)
    : rootNodeID(0), instanceID(0), videoSegmentSuite(videoSegmentSuite), utilitySuite(utilitySuite),
      sequenceInfoSuite(sequenceInfoSuite)
{
}

VideoManager::~VideoManager() {}

void VideoManager::ReleaseNode(csSDK_int32 node)
{
    // 0 is what a failed acquisition leaves: the host never handed it out.
    if (node != 0 && videoSegmentSuite && videoSegmentSuite->ReleaseVideoNodeID)
        videoSegmentSuite->ReleaseVideoNodeID(node);
}

int VideoManager::AcquireOperatorNode(PF_ProgPtr effect_ref)
{
    // The root must be held while its operators are searched, and it is released right after,
    // whatever the search found.
    AcquireRootNode(effect_ref);
    AcquireOperatorNodeFromSegment(rootNodeID);
    ReleaseNode(rootNodeID);
    return instanceID;
}

int VideoManager::AcquireRootNode(PF_ProgPtr effect_ref)
{
    // Reset first, so a host without AcquireNodeForTime leaves 0, which ReleaseNode skips.
    rootNodeID = 0;
    PrTimelineID timeline = 0;
    csSDK_int32 segments = 0;
    A_long start = 0, duration = 0;
    PF_UtilitySuite3* const u = utilitySuite;
    PrSDKVideoSegmentSuite* const v = videoSegmentSuite;
    if (u && u->GetContainingTimelineID) u->GetContainingTimelineID(effect_ref, &timeline);
    // If GetContainingTimelineID is missing, timeline stays 0 and the segments of timeline 0 are
    // requested.
    if (v && v->AcquireVideoSegmentsID) v->AcquireVideoSegmentsID(timeline, &segments);
    if (u && u->GetTrackItemStart) u->GetTrackItemStart(effect_ref, &start);
    if (u && u->GetClipDuration) u->GetClipDuration(effect_ref, &duration);
    // The middle of the clip in 32-bit arithmetic (in unsigned to keep an
    // absurd host value from overflowing), widened to the host's time.
    const A_long middle = static_cast<A_long>(static_cast<uint32_t>(start) + static_cast<uint32_t>(duration / 2));
    // For example, start 1000 and duration 501 give a middle of 1250 (501 / 2 truncates to 250).
    const PrTime time = middle;
    if (v && v->AcquireNodeForTime) v->AcquireNodeForTime(segments, time, &rootNodeID, nullptr);
    // The segments id is released once the node is taken, and only if one was handed out.
    if (segments != 0 && v && v->ReleaseVideoSegmentsID) v->ReleaseVideoSegmentsID(segments);
    return rootNodeID;
}

int VideoManager::AcquireOperatorNodeFromSegment(int rootNode)
{
    PrSDKVideoSegmentSuite* const v = videoSegmentSuite;
    // The wanted id is read before the end of this method replaces instanceID with the found node.
    const csSDK_int64 wanted = static_cast<csSDK_int64>(instanceID);
    csSDK_int32 found = 0;
    csSDK_int32 count = 0;
    if (v && v->GetNodeOperatorCount) v->GetNodeOperatorCount(rootNode, &count);
    // The loop stops at the first match. Every other operator goes to ReleaseNode, including a 0
    // from a failed acquisition, which ReleaseNode skips.
    for (csSDK_int32 i = 0; i < count && found == 0; ++i) {
        csSDK_int32 op = 0;
        // v is non-null here: count stays 0 unless v supplied GetNodeOperatorCount.
        if (v->AcquireOperatorNodeID) v->AcquireOperatorNodeID(rootNode, i, &op);
        csSDK_int64 value = 0;
        const bool supplied = v->GetNodeProperty &&
                              v->GetNodeProperty(op, kVideoSegmentProperty_Effect_RuntimeInstanceID, &value) ==
                                  suiteError_NoError;
        // A failed property read counts as no match, even when wanted is 0 and value kept its
        // initial 0.
        if (supplied && value == wanted)
            found = op;  // stays acquired for the keyframe access
        else
            ReleaseNode(op);
    }
    if (found == 0) {
        // Fallback: operator i of input i, the first one the host supplies.
        csSDK_int32 inputs = 0;
        if (v && v->GetNodeInputCount) v->GetNodeInputCount(rootNode, &inputs);
        // Input i is asked for its operator i, and the first nonzero operator ends the loop. Every
        // nonzero input is recorded for release, including the one that matched.
        for (csSDK_int32 i = 0; i < inputs && found == 0; ++i) {
            csSDK_int32 in = 0;
            if (v->AcquireInputNodeID) v->AcquireInputNodeID(rootNode, i, nullptr, &in);
            if (in != 0) acquiredInputNodes.push_back(in);
            if (v->AcquireOperatorNodeID) v->AcquireOperatorNodeID(in, i, &found);
        }
    }
    // The found node id replaces the runtime id, so getInstanceID reads 0 when nothing was found.
    // SoftwareRenderRotation tests for exactly that.
    instanceID = found;
    acquiredOperatorNode = found;
    return instanceID;
}

void VideoManager::ReleaseAcquiredNodes()
{
    // Zeroing the operator and clearing the list make a second call do nothing.
    ReleaseNode(acquiredOperatorNode);
    acquiredOperatorNode = 0;
    for (csSDK_int32 in : acquiredInputNodes) ReleaseNode(in);
    acquiredInputNodes.clear();
}
