#pragma once
// "PF Utility Suite" 3: what Premiere Pro tells an After Effects style
// effect about the clip and sequence it is applied in.

#include "AE_Effect.h"
#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFUtilitySuite "PF Utility Suite"
#define kPFUtilitySuiteVersion3 3

typedef struct {
    // The effect's runtime instance identifier: the value of the
    // "EffectNode::RuntimeInstanceID" property of its operator node.
    PF_Err (*GetFilterInstanceID)(PF_ProgPtr effect_ref, A_long* outFilterInstanceID);
    // The sequence that contains the clip the effect is applied to.
    PF_Err (*GetContainingTimelineID)(PF_ProgPtr effect_ref, PrTimelineID* outTimelineID);
    // Start of the clip's track item in the sequence and the clip's
    // duration, in frames of the sequence.
    PF_Err (*GetTrackItemStart)(PF_ProgPtr effect_ref, A_long* outTrackItemStart);
    PF_Err (*GetClipDuration)(PF_ProgPtr effect_ref, A_long* outDuration);
} PF_UtilitySuite3;

#ifdef __cplusplus
}
#endif
