#pragma once
// "MediaCore Video Segment Suite" 6: the sequence's video segments, their
// video nodes (clips and the effect operators applied to them), and the
// parameters and keyframes of an operator at any time.

#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrSDKVideoSegmentSuite "MediaCore Video Segment Suite"
#define kPrSDKVideoSegmentSuiteVersion 6

// Property of an operator node: the runtime instance identifier of the
// effect it applies, answered as an 8-byte signed integer.
#define kVideoSegmentProperty_Effect_RuntimeInstanceID "EffectNode::RuntimeInstanceID"

typedef struct {
    // The video segments of a sequence; release with ReleaseVideoSegmentsID.
    prSuiteError (*AcquireVideoSegmentsID)(PrTimelineID inTimelineID, csSDK_int32* outVideoSegmentsID);
    prSuiteError (*ReleaseVideoSegmentsID)(csSDK_int32 inVideoSegmentsID);
    // The video node showing at a time; outSegmentOffset may be null.
    prSuiteError (*AcquireNodeForTime)(csSDK_int32 inVideoSegmentsID, PrTime inTime, csSDK_int32* outVideoNodeID,
                                       PrTime* outSegmentOffset);
    // Gives back a node from any of the Acquire...NodeID operations.
    prSuiteError (*ReleaseVideoNodeID)(csSDK_int32 inVideoNodeID);
    prSuiteError (*GetNodeInputCount)(csSDK_int32 inVideoNodeID, csSDK_int32* outNumInputs);
    // The input node at an index; outOffset may be null.
    prSuiteError (*AcquireInputNodeID)(csSDK_int32 inVideoNodeID, csSDK_int32 inIndex, PrTime* outOffset,
                                       csSDK_int32* outInputVideoNodeID);
    prSuiteError (*GetNodeOperatorCount)(csSDK_int32 inVideoNodeID, csSDK_int32* outNumOperators);
    prSuiteError (*AcquireOperatorNodeID)(csSDK_int32 inVideoNodeID, csSDK_int32 inIndex,
                                          csSDK_int32* outOperatorVideoNodeID);
    // A property of a node by key; the value is written into the 8 bytes at
    // outValue. Answers suiteError_Fail for a property the node lacks.
    prSuiteError (*GetNodeProperty)(csSDK_int32 inVideoNodeID, const char* inKey, csSDK_int64* outValue);
    // The value of an operator's parameter (0-based, the input layer not
    // counted) at a time, as the host interpolates it.
    prSuiteError (*GetParam)(csSDK_int32 inVideoNodeID, csSDK_int32 inIndex, PrTime inTime, PrParam* outParam);
    // The first keyframe of an operator's parameter strictly after inTime;
    // suiteError_NoKeyframeAfterInTime when there is none.
    prSuiteError (*GetNextKeyframeTime)(csSDK_int32 inVideoNodeID, csSDK_int32 inIndex, PrTime inTime,
                                        PrTime* outKeyframeTime, csSDK_int32* outKeyframeInterpolationMode);
} PrSDKVideoSegmentSuite;

#ifdef __cplusplus
}
#endif
