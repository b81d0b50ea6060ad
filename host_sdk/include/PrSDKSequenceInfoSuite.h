#pragma once
// "MediaCore Sequence Info Suite" 4: facts about a sequence.

#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrSDKSequenceInfoSuite "MediaCore Sequence Info Suite"
#define kPrSDKSequenceInfoSuiteVersion 4

typedef struct {
    prSuiteError (*GetFrameSize)(PrTimelineID inTimelineID, csSDK_int32* outWidth, csSDK_int32* outHeight);
    prSuiteError (*GetPixelAspectRatio)(PrTimelineID inTimelineID, csSDK_uint32* outNumerator,
                                        csSDK_uint32* outDenominator);
    // The length of one frame of the sequence, in ticks.
    prSuiteError (*GetFrameRate)(PrTimelineID inTimelineID, PrTime* outTicksPerFrame);
} PrSDKSequenceInfoSuite;

#ifdef __cplusplus
}
#endif
